target_sources(marbeto_core PRIVATE
    naming/TaggedName.h naming/TaggedName.cpp
)
