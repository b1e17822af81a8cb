target_sources(marbeto_core PRIVATE
    shell/Twips.h
    shell/CentrarForm.h shell/CentrarForm.cpp
    shell/Screen.h shell/Screen.cpp
    shell/frmPrincipal.h shell/frmPrincipal.cpp
    shell/Startup.h shell/Startup.cpp
)
