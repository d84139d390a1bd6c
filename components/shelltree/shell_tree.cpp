#include "shell_tree.h"

#include <atomic>

#include "com/bstr.h"
#include "files/shell_folders.h"
#include "text/utf.h"
#include "tree_view_script.h"

namespace {

std::atomic<int> g_live{0};

std::string fold(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A line of Rows cannot carry these.
bool has_separator(const std::string& s) { return s.find_first_of("\t\r\n") != std::string::npos; }

std::string last_component(const std::string& dos) {
  std::string s = dos;
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  auto slash = s.find_last_of("\\/");
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

}  // namespace

CShellTree::CShellTree() {
  EnableAutomation();
  ++g_live;
}

CShellTree::~CShellTree() { --g_live; }

int CShellTree::live_objects() { return g_live; }

BEGIN_DISPATCH_MAP(CShellTree, CCmdTarget)
DISP_PROPERTY_EX(CShellTree, "PrimaryRoot", GetPrimaryRoot, SetPrimaryRoot, VT_I4)
DISP_PROPERTY_EX(CShellTree, "SecondaryRoot", GetSecondaryRoot, SetSecondaryRoot, VT_I4)
DISP_PROPERTY_EX(CShellTree, "MergeSecondary", GetMergeSecondary, SetMergeSecondary, VT_I4)
DISP_PROPERTY_EX(CShellTree, "NoRoot", GetNoRoot, SetNoRoot, VT_I4)
DISP_PROPERTY_EX(CShellTree, "_cx", GetCx, SetCx, VT_I4)
DISP_PROPERTY_EX(CShellTree, "_cy", GetCy, SetCy, VT_I4)
DISP_PROPERTY_EX(CShellTree, "Appearance", GetAppearance, SetAppearance, VT_I4)
DISP_PROPERTY_EX(CShellTree, "BorderStyle", GetBorderStyle, SetBorderStyle, VT_I4)
DISP_PROPERTY_EX(CShellTree, "Enabled", GetEnabled, SetEnabled, VT_I4)
DISP_PROPERTY_EX(CShellTree, "TabStop", GetTabStop, SetTabStop, VT_I4)
DISP_FUNCTION(CShellTree, "Show", Show, VT_EMPTY, VTS_NONE)
DISP_PROPERTY_EX(CShellTree, "Shown", GetShown, SetNotSupported, VT_BOOL)
DISP_PROPERTY_EX(CShellTree, "SelectedText", GetSelectedText, SetNotSupported, VT_BSTR)
DISP_PROPERTY_EX(CShellTree, "SelectedPath", GetSelectedPath, SetNotSupported, VT_BSTR)
DISP_FUNCTION(CShellTree, "SelectedIsFolder", SelectedIsFolder, VT_BOOL, VTS_NONE)
DISP_PROPERTY_EX(CShellTree, "SelectedKey", GetSelectedKey, SetNotSupported, VT_BSTR)
DISP_FUNCTION(CShellTree, "Rows", Rows, VT_BSTR, VTS_BSTR)
DISP_FUNCTION(CShellTree, "Select", Select, VT_BOOL, VTS_BSTR)
DISP_FUNCTION(CShellTree, "Click", Click, VT_BOOL, VTS_BSTR)
DISP_PROPERTY_EX(CShellTree, "BridgeRenderer", GetBridgeRenderer, SetNotSupported, VT_BSTR)
END_DISPATCH_MAP()

// The dispatch interface first, so it is the object's identity.
BEGIN_INTERFACE_MAP(CShellTree, CCmdTarget)
INTERFACE_PART(CShellTree, IID_IDispatch, Dispatch)
INTERFACE_PART(CShellTree, IID_IBridgeEventSource, EventSource)
END_INTERFACE_MAP()

// The bridge hands the sink over once the parameters are in: the control is
// ready then. The page hears of it after its binding call has returned.
void CShellTree::on_connected() {
  if (created_fired_) return;
  created_fired_ = true;
  m_xEventSource.Fire(u"OnCreated");
}

std::vector<std::string> CShellTree::root_folders() const {
  std::vector<std::string> roots;
  if (auto p = lumatap::special_folder_dos_path(primary_)) roots.push_back(*p);
  if (merge_ != 0)
    if (auto s = lumatap::special_folder_dos_path(secondary_)) roots.push_back(*s);
  return roots;
}

std::vector<lumatap::shelltree::Item> CShellTree::top_level() const {
  std::vector<std::string> roots = root_folders();
  if (no_root_ != 0) return lumatap::shelltree::children(roots);
  if (roots.empty()) return {};
  return {lumatap::shelltree::Item{last_component(roots.front()), roots, true}};
}

// Fills afresh: a folder changed since the last Show shows as it is now. The
// selection stays while its item is still there.
void CShellTree::Show() {
  nodes_.clear();
  shown_ = true;
  for (auto& item : top_level()) {
    if (item.paths.empty() || has_separator(item.paths.front())) continue;
    std::string key = item.paths.front();
    nodes_[fold(key)] = Node{std::move(item), ""};
  }
  m_xEventSource.Fire(u"OnRefresh");
}

BSTR CShellTree::GetSelectedText() {
  return lumatap::com::alloc_bstr(selected_ ? lumatap::utf::to_utf16(selected_->text) : u"");
}

BSTR CShellTree::GetSelectedPath() {
  return lumatap::com::alloc_bstr(
      selected_ && !selected_->paths.empty() ? lumatap::utf::to_utf16(selected_->paths.front()) : u"");
}

BSTR CShellTree::GetSelectedKey() {
  return lumatap::com::alloc_bstr(selected_ ? lumatap::utf::to_utf16(selected_key_) : u"");
}

BSTR CShellTree::Rows(LPCOLESTR key) {
  std::string k = lumatap::utf::to_utf8(key ? key : u"");
  std::vector<lumatap::shelltree::Item> items;
  if (!shown_) return lumatap::com::alloc_bstr(u"");
  if (k.empty()) {
    items = top_level();
  } else {
    auto it = nodes_.find(fold(k));
    if (it == nodes_.end() || !it->second.item.folder) return lumatap::com::alloc_bstr(u"");
    items = lumatap::shelltree::children(it->second.item.paths);
  }
  std::string out;
  for (auto& item : items) {
    if (item.paths.empty()) continue;
    const std::string& child = item.paths.front();
    if (has_separator(child) || has_separator(item.text)) continue;
    out += item.folder ? "folder\t" : "file\t";
    out += item.text + "\t" + child + "\n";
    nodes_[fold(child)] = Node{std::move(item), k};
  }
  return lumatap::com::alloc_bstr(lumatap::utf::to_utf16(out));
}

bool CShellTree::select(const std::u16string& key, bool click) {
  auto it = nodes_.find(fold(lumatap::utf::to_utf8(key)));
  if (it == nodes_.end()) return false;
  bool changed = !selected_ || fold(selected_key_) != it->first;
  selected_ = it->second.item;
  selected_key_ = it->second.item.paths.front();
  if (changed) m_xEventSource.Fire(u"OnSelChanged");
  if (click) m_xEventSource.Fire(u"OnClick");
  return true;
}

BOOL CShellTree::Select(LPCOLESTR key) { return select(key ? key : u"", false); }

BOOL CShellTree::Click(LPCOLESTR key) { return select(key ? key : u"", true); }

BSTR CShellTree::GetBridgeRenderer() { return lumatap::com::alloc_bstr(lumatap::shelltree::kTreeViewScript); }
