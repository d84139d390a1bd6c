// The document interfaces over a snapshot of a loaded document, and the
// browser object of a frame. Internal to the browser layer.
#pragma once
#include <memory>

#include "browser/html_document.h"
#include "browser/snapshot.h"

namespace lumatap::browser {

// A new document object (IHTMLDocument2 as IDispatch) reading s.
IDispatch* new_snapshot_document(std::shared_ptr<const Snapshot> s);

// The browser object of one frame: its Document reads the frame's last snapshot.
class FrameBrowser;
FrameBrowser* new_frame_browser();
void set_frame_snapshot(FrameBrowser* frame, std::shared_ptr<const Snapshot> s);
IDispatch* frame_dispatch(FrameBrowser* frame);  // no reference added

}  // namespace lumatap::browser
