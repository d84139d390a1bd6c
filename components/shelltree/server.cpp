// The in-process server of the namespace tree view control.
#include "afx/inproc_server.h"
#include "shell_tree.h"

namespace {

lumatap::afx::InprocFactory<CShellTree> factory;
const lumatap::afx::InprocClass classes[] = {{&CLSID_ShellTree, &factory}};

}  // namespace

LUMATAP_INPROC_SERVER(classes)
