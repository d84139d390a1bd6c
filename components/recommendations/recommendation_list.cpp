#include "recommendation_list.h"

#include <atomic>

#include "com/bstr.h"

namespace {
std::atomic<int> g_live{0};
}

CRecommendationList::CRecommendationList() {
  EnableAutomation();
  ++g_live;
}

CRecommendationList::~CRecommendationList() { --g_live; }

int CRecommendationList::live_objects() { return g_live; }

BEGIN_DISPATCH_MAP(CRecommendationList, CCmdTarget)
DISP_PROPERTY_EX(CRecommendationList, "ButtonType", GetButtonType, SetButtonType, VT_BSTR)
DISP_PROPERTY_EX(CRecommendationList, "Initialized", GetInitialized, SetNotSupported, VT_BOOL)
DISP_PROPERTY_EX(CRecommendationList, "Title", GetTitle, SetNotSupported, VT_BSTR)
DISP_PROPERTY_EX(CRecommendationList, "Path", GetPath, SetNotSupported, VT_BSTR)
DISP_FUNCTION(CRecommendationList, "GetNextEntry", GetNextEntry, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

BSTR CRecommendationList::GetButtonType() { return lumatap::com::alloc_bstr(type_); }

void CRecommendationList::SetButtonType(LPCOLESTR type) {
  namespace rec = lumatap::recommendations;
  type_ = type ? type : u"";
  kind_ = rec::kind_of(type_);
  entries_.clear();
  if (kind_) {
    if (auto path = rec::list_path()) entries_ = rec::read_list(*path);
  }
  seek_from(0);
}

BOOL CRecommendationList::GetInitialized() { return cursor_ < entries_.size(); }

BSTR CRecommendationList::GetTitle() {
  return lumatap::com::alloc_bstr(cursor_ < entries_.size() ? entries_[cursor_].title : u"");
}

BSTR CRecommendationList::GetPath() {
  return lumatap::com::alloc_bstr(cursor_ < entries_.size() ? entries_[cursor_].target : u"");
}

void CRecommendationList::GetNextEntry() {
  if (cursor_ < entries_.size()) seek_from(cursor_ + 1);
}

void CRecommendationList::seek_from(std::size_t index) {
  cursor_ = index;
  while (cursor_ < entries_.size() && (!kind_ || entries_[cursor_].kind != *kind_)) ++cursor_;
}
