// The in-process server of the recommendation list object.
#include "afx/inproc_server.h"
#include "recommendation_list.h"

namespace {

lumatap::afx::InprocFactory<CRecommendationList> factory;
const lumatap::afx::InprocClass classes[] = {{&CLSID_RecommendationList, &factory}};

}  // namespace

LUMATAP_INPROC_SERVER(classes)
