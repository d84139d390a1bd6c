# Control containment: containers, control sites and the site manager.
target_sources(lumatap_afx PRIVATE ${CMAKE_CURRENT_LIST_DIR}/occ.cpp)
