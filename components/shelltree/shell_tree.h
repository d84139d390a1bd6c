// The namespace tree view control: the shell folders below one or two
// special folders, for the assignment pages. The object keeps the tree's
// state (roots, what has been listed, the selection); the page draws it with
// the script of BridgeRenderer and drives it through Rows, Select and Click.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/event_source.h"
#include "namespace.h"

// {51E93EB2-5D46-11D2-8D96-0008C7C201D8}
inline constexpr CLSID CLSID_ShellTree = {
    0x51E93EB2, 0x5D46, 0x11D2, {0x8D, 0x96, 0x00, 0x08, 0xC7, 0xC2, 0x01, 0xD8}};

class CShellTree : public CCmdTarget {
 public:
  CShellTree();
  ~CShellTree() override;

  static int live_objects();

  DECLARE_INTERFACE_MAP()

 protected:
  LONG GetPrimaryRoot() { return primary_; }
  void SetPrimaryRoot(LONG v) { primary_ = v; }
  LONG GetSecondaryRoot() { return secondary_; }
  void SetSecondaryRoot(LONG v) { secondary_ = v; }
  LONG GetMergeSecondary() { return merge_; }
  void SetMergeSecondary(LONG v) { merge_ = v; }
  LONG GetNoRoot() { return no_root_; }
  void SetNoRoot(LONG v) { no_root_ = v; }
  LONG GetCx() { return cx_; }
  void SetCx(LONG v) { cx_ = v; }
  LONG GetCy() { return cy_; }
  void SetCy(LONG v) { cy_ = v; }
  LONG GetAppearance() { return appearance_; }
  void SetAppearance(LONG v) { appearance_ = v; }
  LONG GetBorderStyle() { return border_; }
  void SetBorderStyle(LONG v) { border_ = v; }
  LONG GetEnabled() { return enabled_; }
  void SetEnabled(LONG v) { enabled_ = v; }
  LONG GetTabStop() { return tab_stop_; }
  void SetTabStop(LONG v) { tab_stop_ = v; }

  void Show();
  BOOL GetShown() { return shown_; }
  BSTR GetSelectedText();
  BSTR GetSelectedPath();
  BOOL SelectedIsFolder() { return selected_ && selected_->folder; }
  BSTR GetSelectedKey();
  // The children of a listed folder (empty key: the top level), one line each:
  // "folder" or "file", TAB, display name, TAB, key. A folder's key is its path.
  BSTR Rows(LPCOLESTR key);
  // Moves the selection to a listed item; false for an unknown key.
  BOOL Select(LPCOLESTR key);
  // Select, then the click the page hears of.
  BOOL Click(LPCOLESTR key);
  BSTR GetBridgeRenderer();

  DECLARE_DISPATCH_MAP()

 private:
  struct Node {
    lumatap::shelltree::Item item;
    std::string parent;  // key of the folder that lists it; empty: the top level
  };
  std::vector<std::string> root_folders() const;
  std::vector<lumatap::shelltree::Item> top_level() const;
  bool select(const std::u16string& key, bool click);
  void on_connected();

  LONG primary_ = 0, secondary_ = 0, merge_ = 0, no_root_ = -1;
  LONG cx_ = 0, cy_ = 0, appearance_ = 1, border_ = 0, enabled_ = -1, tab_stop_ = -1;
  bool shown_ = false;
  // Every item listed so far, by key folded to lower case (paths ignore case).
  std::map<std::string, Node> nodes_;
  std::optional<lumatap::shelltree::Item> selected_;
  std::string selected_key_;
  bool created_fired_ = false;
  CBridgeEventSource m_xEventSource{this, [this] { on_connected(); }};
};
