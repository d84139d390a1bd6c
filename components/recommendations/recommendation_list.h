// The recommendation list object: a forward-only cursor over the installed
// recommended entries of one kind, for the assignment pages.
#pragma once
#include <vector>

#include "afx/cmdtarget.h"
#include "recommended_list.h"

// {51271B6E-8B8E-11D2-9D69-0008C7C2F977}
inline constexpr CLSID CLSID_RecommendationList = {
    0x51271B6E, 0x8B8E, 0x11D2, {0x9D, 0x69, 0x00, 0x08, 0xC7, 0xC2, 0xF9, 0x77}};

class CRecommendationList : public CCmdTarget {
 public:
  CRecommendationList();
  ~CRecommendationList() override;

  static int live_objects();

 protected:
  BSTR GetButtonType();
  // Reads the list afresh, so a list replaced by setup shows at once.
  void SetButtonType(LPCOLESTR type);
  BOOL GetInitialized();
  BSTR GetTitle();
  BSTR GetPath();
  void GetNextEntry();

  DECLARE_DISPATCH_MAP()

 private:
  void seek_from(std::size_t index);

  std::u16string type_;
  std::vector<lumatap::recommendations::Entry> entries_;
  std::optional<lumatap::recommendations::Kind> kind_;
  std::size_t cursor_ = 0;  // entries_.size(): past the end
};
