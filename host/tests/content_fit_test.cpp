// The fit of the window to the page: measurements on fake documents, the
// fit itself on real windows of the window layer under a private display.
#include <gtest/gtest.h>

#include "ContentFit.h"
#include "fake_documents.h"
#include "windows/window.h"
#include "xvfb_display.h"

namespace {

using brisklet::ContentFitState;
using fake::Element;
using fake::ResizePage;

using lumatap::test::kScreenHeight;
using lumatap::test::kScreenWidth;
// Template 102 in pixels: 324 x 308 dialog units.
constexpr int kClientWidth = 486;
constexpr int kClientHeight = 500;

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class FitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lumatap::test::program_display();
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "BriskletFitTest";
    RegisterClassA(&wc);
  }

  void SetUp() override {
    fake::live_objects() = 0;
    dialog_ = CreateWindowExA(0, "BriskletFitTest", "fit", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                              100, 50, kClientWidth, kClientHeight + lumatap::win32::caption_height(),
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog_, nullptr);
    RECT client;
    GetClientRect(dialog_, &client);
    browser_ = CreateWindowExA(0, "BriskletFitTest", "", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                               client.bottom, dialog_, nullptr, nullptr, nullptr);
    ASSERT_NE(browser_, nullptr);
    control_ = new fake::Browser;
    frame_ = new fake::Browser;
    frameset_.has_title = false;
  }

  void TearDown() override {
    control_->Release();
    frame_->Release();
    DestroyWindow(browser_);
    DestroyWindow(dialog_);
    EXPECT_EQ(fake::live_objects(), 0) << "a document interface was not released";
  }

  // A lower-frame page completes inside its frame.
  void FrameCompletes(fake::Page page) {
    frame_->Show(std::move(page));
    brisklet::OnDocumentComplete(state_, frame_, control_, dialog_, browser_);
  }
  // The frameset (no title) completes as the top-level document.
  void TopCompletes() {
    control_->Show(frameset_);
    brisklet::OnDocumentComplete(state_, control_, control_, dialog_, browser_);
  }

  int ClientHeight() const {
    RECT r;
    GetClientRect(dialog_, &r);
    return r.bottom;
  }
  RECT WindowRect(HWND h) const {
    RECT r;
    GetWindowRect(h, &r);
    return r;
  }

  ContentFitState state_;
  HWND dialog_ = nullptr;
  HWND browser_ = nullptr;
  fake::Browser* control_ = nullptr;
  fake::Browser* frame_ = nullptr;
  fake::Page frameset_;
};

// The lower row's page: its lowest element ends at `bottom`.
fake::Page PageEndingAt(long bottom, long margin = 0) {
  return ResizePage({{0, 40, -1}, {bottom - 100, 100, -1}, {10, 20, 1}}, margin);
}

TEST_F(FitTest, FirstFitWaitsForTheTopLevelDocument) {
  FrameCompletes(PageEndingAt(300, 15));
  EXPECT_EQ(state_.content_height, 319);
  EXPECT_TRUE(state_.initial_fit_pending);
  EXPECT_EQ(ClientHeight(), kClientHeight) << "measured only, not fitted";

  // The button panel completes in its frame: not "resize", not the control.
  fake::Page panel;
  panel.title = u"Buttons";
  FrameCompletes(panel);
  EXPECT_EQ(ClientHeight(), kClientHeight);

  TopCompletes();
  EXPECT_FALSE(state_.initial_fit_pending);
  EXPECT_EQ(ClientHeight(), 509);
  RECT w = WindowRect(dialog_);
  RECT b = WindowRect(browser_);
  EXPECT_EQ(w.right - w.left, kClientWidth) << "the width never changes";
  EXPECT_EQ(b.bottom - b.top, 509);
  EXPECT_EQ(b.right - b.left, kClientWidth);
  RECT client;
  GetClientRect(dialog_, &client);
  POINT origin{0, 0};
  ClientToScreen(dialog_, &origin);
  EXPECT_EQ(b.left, origin.x);
  EXPECT_EQ(b.top, origin.y);
  EXPECT_EQ(w.left, (kScreenWidth - (w.right - w.left)) / 2);
  EXPECT_EQ(w.top, (kScreenHeight - (w.bottom - w.top)) / 2);
}

TEST_F(FitTest, LaterResizePagesFitAtOnceGrowingAndShrinking) {
  FrameCompletes(PageEndingAt(500));
  TopCompletes();
  EXPECT_EQ(ClientHeight(), 500 + 4 + 190);
  FrameCompletes(PageEndingAt(200, 10));
  EXPECT_EQ(state_.content_height, 214);
  EXPECT_EQ(ClientHeight(), 214 + 190);
  RECT b = WindowRect(browser_);
  EXPECT_EQ(b.bottom - b.top, 214 + 190);
  RECT w = WindowRect(dialog_);
  EXPECT_EQ(w.top, (kScreenHeight - (w.bottom - w.top)) / 2) << "re-centred after every fit";
}

TEST_F(FitTest, TitlesOtherThanResizeAreNotMeasured) {
  for (const char16_t* title : {u"Resize", u"RESIZE", u"resize ", u"", u"Selection"}) {
    ContentFitState fresh;
    state_ = fresh;
    FrameCompletes(ResizePage({{0, 300, -1}}, 0, title));
    EXPECT_EQ(state_.content_height, 0) << "title measured";
  }
  fake::Page untitled = PageEndingAt(300);
  untitled.has_title = false;
  FrameCompletes(untitled);
  EXPECT_EQ(state_.content_height, 0);
  TopCompletes();
  EXPECT_EQ(ClientHeight(), kClientHeight);
  EXPECT_TRUE(state_.initial_fit_pending);
}

TEST_F(FitTest, OtherPagesInTheLowerRowLeaveTheWindowAlone) {
  FrameCompletes(PageEndingAt(300));
  TopCompletes();
  const int fitted = ClientHeight();
  fake::Page other = PageEndingAt(600);
  other.title = u"Help";
  FrameCompletes(other);
  EXPECT_EQ(ClientHeight(), fitted);
  EXPECT_EQ(state_.content_height, 304);
}

TEST_F(FitTest, TallerThanTheWorkAreaStartsAtItsTop) {
  FrameCompletes(PageEndingAt(900));
  TopCompletes();
  EXPECT_EQ(ClientHeight(), 904 + 190) << "no upper limit";
  RECT work;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(WindowRect(dialog_).top, work.top);
}

TEST_F(FitTest, NothingBelowTheTopNeverFits) {
  FrameCompletes(PageEndingAt(300));
  // Every element ends at or above the top: the measurement gives 0.
  FrameCompletes(ResizePage({{-50, 0, -1}, {0, 0, -1}, {-30, 0, 0}}, 15));
  EXPECT_EQ(state_.content_height, 0);
  TopCompletes();
  EXPECT_EQ(ClientHeight(), kClientHeight);
  EXPECT_TRUE(state_.initial_fit_pending);
  // An empty body likewise.
  FrameCompletes(ResizePage({}, 15));
  EXPECT_EQ(state_.content_height, 0);
}

TEST_F(FitTest, TheLastPageMeasuredWhileWaitingDecides) {
  FrameCompletes(PageEndingAt(400));
  FrameCompletes(PageEndingAt(250));
  FrameCompletes(PageEndingAt(320));
  EXPECT_EQ(ClientHeight(), kClientHeight);
  TopCompletes();
  EXPECT_EQ(ClientHeight(), 324 + 190);
}

TEST_F(FitTest, TheFramesetCompletingAgainFitsAgain) {
  FrameCompletes(PageEndingAt(300, 15));
  TopCompletes();
  RECT w = WindowRect(dialog_);
  SetWindowPos(dialog_, nullptr, 0, 0, w.right - w.left, 300, SWP_NOZORDER);
  ASSERT_NE(ClientHeight(), 509);
  TopCompletes();
  EXPECT_EQ(ClientHeight(), 509);
}

TEST_F(FitTest, OnlyTheControlItselfIsTheTopLevelDocument) {
  FrameCompletes(PageEndingAt(300));
  // A document of another title completing inside a frame is no top level.
  frame_->Show(frameset_);
  brisklet::OnDocumentComplete(state_, frame_, control_, dialog_, browser_);
  EXPECT_EQ(ClientHeight(), kClientHeight);
  EXPECT_TRUE(state_.initial_fit_pending);

  // A different pointer to the control's own object passes by identity.
  control_->Show(frameset_);
  auto* alias = new fake::Alias(control_);
  brisklet::OnDocumentComplete(state_, alias, control_, dialog_, browser_);
  alias->Release();
  EXPECT_EQ(ClientHeight(), 304 + 190);
}

TEST_F(FitTest, IncompleteEventsEndQuietly) {
  FrameCompletes(PageEndingAt(300));
  TopCompletes();
  const int fitted = ClientHeight();
  // No browser object; a browser without a document; a page without a body
  // or without a body element: the content height keeps its value.
  auto* stranger = new fake::NotABrowser;
  brisklet::OnDocumentComplete(state_, stranger, control_, dialog_, browser_);
  stranger->Release();
  brisklet::OnDocumentComplete(state_, nullptr, control_, dialog_, browser_);
  auto* empty = new fake::Browser;
  brisklet::OnDocumentComplete(state_, empty, control_, dialog_, browser_);
  empty->Release();
  fake::Page no_body = PageEndingAt(100);
  no_body.has_body = false;
  FrameCompletes(no_body);
  fake::Page plain_body = PageEndingAt(100);
  plain_body.body_is_body_element = false;
  FrameCompletes(plain_body);
  EXPECT_EQ(state_.content_height, 304);
  EXPECT_EQ(ClientHeight(), fitted);
}

TEST_F(FitTest, UnreadableItemsCountAsNothing) {
  // A non-element item is skipped; failed offset reads count as 0 and no parent.
  std::vector<Element> elements{{0, 120, -1}, {0, 0, -1, false}, {900, 900, -1, true, true}};
  FrameCompletes(ResizePage(elements, 6));
  EXPECT_EQ(state_.content_height, 130);
  // A margin that is no number adds nothing.
  fake::Page odd = ResizePage({{0, 120, -1}});
  odd.margin.vt = VT_BSTR;
  odd.margin.bstrVal = lumatap::com::alloc_bstr(u"auto");
  FrameCompletes(odd);
  EXPECT_EQ(state_.content_height, 124);
  SysFreeString(odd.margin.bstrVal);
}

// Absolute tops on a chain of offset parents, clamped at every level.
TEST(AbsoluteTop, ClampsAtEveryLevel) {
  struct Case {
    const char* what;
    std::vector<Element> chain;  // the last one is measured
    LONG top;
    LONG bottom;
  };
  const Case cases[] = {
      {"no parent", {{25, 10, -1}}, 25, 35},
      {"-10 under 4", {{4, 0, -1}, {-10, 5, 0}}, 0, 5},
      {"-10 under 50", {{50, 0, -1}, {-10, 5, 0}}, 40, 45},
      {"a negative parent counts as 0", {{-20, 0, -1}, {30, 5, 0}}, 30, 35},
      {"three levels", {{10, 0, -1}, {-30, 0, 0}, {15, 10, 1}}, 15, 25},
      {"negative at the top only", {{-5, 0, -1}}, 0, 0},
  };
  for (const Case& c : cases) {
    auto page = std::make_shared<const fake::Page>(ResizePage(c.chain));
    auto* e = new fake::HtmlElement(page, static_cast<int>(c.chain.size()) - 1);
    EXPECT_EQ(brisklet::AbsoluteTop(e), c.top) << c.what;
    EXPECT_EQ(brisklet::ElementBottom(e), c.bottom) << c.what;
    e->Release();
  }
}

}  // namespace
