// Dialogs from a module's RT_DIALOG resources, with their RT_DLGINIT records.
#include "base/errors.h"
#include "resources/resources.h"
#include "windows/dialog.h"

namespace {

// Points into the module's resource data and owns nothing; a null data pointer stands for
// "resource not found".
struct Bytes {
  const void* data = nullptr;
  size_t size = 0;
};

// Finds, loads and locks in that order. A name that is not found gives {nullptr, 0}, which callers
// test through data rather than size.
Bytes load(HINSTANCE instance, LPCSTR name, LPCSTR type) {
  HRSRC r = FindResourceA(instance, name, type);
  if (!r) return {};
  HGLOBAL g = LoadResource(instance, r);
  return Bytes{LockResource(g), SizeofResource(instance, r)};
}

}  // namespace

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM param) {
  Bytes t = load(instance, template_name, RT_DIALOG);
  if (!t.data) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  // The init record is optional and is looked up under the template's own name. When there is
  // none, null and 0 are passed on and the dialog is still made.
  Bytes init = load(instance, template_name, RT_DLGINIT);
  return lumatap::win32::dialog_box_from_bytes(instance, t.data, t.size, init.data, init.size, parent, proc,
                                               param);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc, LPARAM param) {
  Bytes t = load(instance, template_name, RT_DIALOG);
  if (!t.data) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // As in the modal call, a missing init record does not stop the creation.
  Bytes init = load(instance, template_name, RT_DLGINIT);
  return lumatap::win32::create_dialog_from_bytes(instance, t.data, t.size, init.data, init.size, parent,
                                                  proc, param);
}
