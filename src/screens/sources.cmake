target_sources(marbeto_core PRIVATE
    screens/WaitCursor.h
    screens/frmConsulta.h screens/frmConsulta.cpp
    screens/frmAgregoHash.h screens/frmAgregoHash.cpp
    screens/frmCorroboroHash.h screens/frmCorroboroHash.cpp
)
