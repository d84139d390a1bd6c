// The in-process server: class factories of the two button classes.
#include "afx/inproc_server.h"
#include "button_advisor.h"
#include "button_config.h"
#include "buttons.h"

namespace {

using lumatap::buttons::CButtonAdvisor;
using lumatap::buttons::CButtonConfig;

// Neither class counts its objects: they may hold sockets and main-loop
// sources, so the module stays.
lumatap::afx::InprocFactory<CButtonConfig> config_factory;
lumatap::afx::InprocFactory<CButtonAdvisor> advisor_factory;
const lumatap::afx::InprocClass classes[] = {
    {&lumatap::buttons::CLSID_ButtonConfig, &config_factory},
    {&lumatap::buttons::CLSID_ButtonAdvisor, &advisor_factory},
};

}  // namespace

LUMATAP_INPROC_SERVER(classes)
