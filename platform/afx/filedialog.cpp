// The open-file dialog as a GTK file chooser. Start text, filters and the
// default extension follow the platform's rules; the chosen file comes back
// as a DOS path, shortcut files resolved to their targets.
#include "afx/filedialog.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "afx/winapp.h"
#include "afx/window.h"
#include "files/files.h"
#include "files/paths.h"
#include "shell/shelllink_format.h"
#include "text/text.h"
#include "windows/messages.h"
#include "windows/window.h"
#include "windows/window_gtk.h"

namespace {

// A filter list is at most this long; anything after is not read.
constexpr size_t kMaxFilterBytes = 64 * 1024;

struct FileType {
  std::string label;
  std::vector<std::string> patterns;
};

std::vector<FileType> parse_filters(LPCSTR filter) {
  std::vector<FileType> types;
  if (!filter) return types;
  size_t pos = 0;
  auto next_field = [&](std::string& out) {
    size_t len = strnlen(filter + pos, kMaxFilterBytes - pos);
    out.assign(filter + pos, len);
    pos += len + 1;
    return !out.empty() && pos < kMaxFilterBytes;
  };
  std::string label, patterns;
  while (pos < kMaxFilterBytes && next_field(label) && next_field(patterns)) {
    FileType t;
    t.label = label;
    size_t start = 0;
    while (start <= patterns.size()) {
      size_t end = patterns.find(';', start);
      if (end == std::string::npos) end = patterns.size();
      std::string p = patterns.substr(start, end - start);
      while (!p.empty() && p.front() == ' ') p.erase(p.begin());
      while (!p.empty() && p.back() == ' ') p.pop_back();
      if (!p.empty()) t.patterns.push_back(p);
      start = end + 1;
    }
    types.push_back(std::move(t));
  }
  return types;
}

// File names on the platform match without regard to case; GTK's patterns do not.
std::string any_case_glob(const std::string& pattern) {
  if (pattern == "*.*") return "*";
  std::string out;
  for (char c : pattern) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      out += '[';
      out += static_cast<char>(std::tolower(u));
      out += static_cast<char>(std::toupper(u));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool exists(const std::string& unix_path) {
  struct stat st {};
  return ::stat(unix_path.c_str(), &st) == 0;
}
bool is_dir(const std::string& unix_path) {
  struct stat st {};
  return ::stat(unix_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The start text split into a folder and what follows it: a pattern ("*.exe")
// or a file name.
struct StartText {
  std::string folder_dos;
  std::string rest;
  bool is_pattern = false;
};

StartText parse_start(const OPENFILENAMEA& ofn) {
  StartText s;
  std::string text;
  if (ofn.lpstrFile && ofn.nMaxFile > 0) text.assign(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
  size_t cut = std::string::npos;
  const UINT cp = GetACP();
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsDBCSLeadByteEx(cp, static_cast<BYTE>(text[i]))) {
      ++i;
      continue;
    }
    if (is_separator(text[i])) cut = i;
  }
  if (!text.empty()) {
    auto whole = lumatap::dos_to_unix(text);
    if (text.find_first_of("*?") == std::string::npos && whole && is_dir(*whole)) {
      s.folder_dos = text;
      return s;
    }
  }
  if (cut != std::string::npos) {
    s.folder_dos = text.substr(0, cut == 2 && text[1] == ':' ? 3 : cut);
    if (cut == 0) s.folder_dos = text.substr(0, 1);
    s.rest = text.substr(cut + 1);
  } else {
    s.rest = text;
  }
  s.is_pattern = s.rest.find_first_of("*?") != std::string::npos;
  if (s.folder_dos.empty() && ofn.lpstrInitialDir) s.folder_dos = ofn.lpstrInitialDir;
  return s;
}

HWND top_level(HWND hwnd) {
  if (!hwnd) return nullptr;
  HWND root = GetAncestor(hwnd, GA_ROOT);
  return root ? root : hwnd;
}

void log_request(const std::string& line) {
  const char* path = std::getenv("LUMATAP_FILEDIALOG_LOG");
  if (!path || !*path) return;
  FILE* f = std::fopen(path, "ae");
  if (!f) return;
  std::fprintf(f, "%s\n", line.c_str());
  std::fclose(f);
}

struct ShowInfo {
  std::string line;
  HWND owner;
};

gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) {
  auto* info = static_cast<ShowInfo*>(data);
  // Logged when the window is on screen, so a driver may start typing.
  log_request(info->line +
              " owner_enabled=" + (info->owner ? std::to_string(IsWindowEnabled(info->owner)) : "-"));
  return FALSE;
}

// The chosen file as the platform reports it: default extension added when
// the name has none and that file exists, shortcuts followed.
std::optional<std::string> finish_choice(const OPENFILENAMEA& ofn, const std::string& unix_path, bool open) {
  std::string path = unix_path;
  std::string base = path.substr(path.find_last_of('/') + 1);
  if (ofn.lpstrDefExt && *ofn.lpstrDefExt && base.find('.') == std::string::npos) {
    std::string with_ext = path + "." + lumatap::ansi_to_utf8(ofn.lpstrDefExt);
    if (!open || exists(with_ext) || !exists(path)) path = with_ext;
  }
  if (open && (ofn.Flags & OFN_FILEMUSTEXIST) && !exists(path)) return std::nullopt;
  if (ofn.Flags & OFN_PATHMUSTEXIST) {
    std::string parent = path.substr(0, path.find_last_of('/'));
    if (!parent.empty() && !is_dir(parent)) return std::nullopt;
  }
  auto dos = lumatap::unix_to_dos(path);
  if (!dos) return std::nullopt;
  std::string ext = dos->size() >= 4 ? dos->substr(dos->size() - 4) : std::string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (open && ext == ".lnk" && !(ofn.Flags & OFN_NODEREFERENCELINKS)) {
    if (auto link = lumatap::read_shell_link(*dos); link && !link->target.empty()) {
      if (auto full = lumatap::dos_full_path(link->target)) return *full;
      return link->target;
    }
  }
  return dos;
}

// A path typed in full: with a drive ("C:\\Tools\\app.exe", "c:/tools"), which
// the chooser does not know, or a Linux path, which it would complete first.
bool is_typed_path(const std::string& text) {
  if (!text.empty() && text[0] == '/') return true;
  return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text.size() == 2 || text[2] == '\\' || text[2] == '/');
}

std::optional<std::string> unix_of_typed(const std::string& text) {
  if (text[0] == '/') return text;
  return lumatap::dos_to_unix(lumatap::utf8_to_ansi(text));
}

// The box on screen that holds a typed path: the location box, or the
// search box that typing into the file list opens.
void find_typed_path_entry(GtkWidget* widget, gpointer found) {
  auto** entry = static_cast<GtkEntry**>(found);
  if (*entry) return;
  if (GTK_IS_ENTRY(widget) && gtk_widget_is_drawable(widget) &&
      is_typed_path(gtk_entry_get_text(GTK_ENTRY(widget)))) {
    *entry = GTK_ENTRY(widget);
    return;
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), find_typed_path_entry, found);
}

// Our own answer for a typed path: the chooser's accept check knows nothing of it.
constexpr int kTypedPathResponse = 1;

struct TypedPath {
  std::string unix_path;
};

// A typed path naming a folder opens it; anything else is the choice.
bool take_typed_path(GtkWidget* dialog, TypedPath* typed) {
  GtkEntry* entry = nullptr;
  find_typed_path_entry(dialog, &entry);
  if (!entry) return false;
  auto unix_path = unix_of_typed(gtk_entry_get_text(entry));
  if (!unix_path) return false;
  if (is_dir(*unix_path)) {
    gtk_entry_set_text(entry, "");
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), unix_path->c_str());
    return true;
  }
  typed->unix_path = *unix_path;
  gtk_dialog_response(GTK_DIALOG(dialog), kTypedPathResponse);
  return true;
}

gboolean on_dialog_key(GtkWidget* dialog, GdkEventKey* event, gpointer typed) {
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter &&
      event->keyval != GDK_KEY_ISO_Enter)
    return FALSE;
  return take_typed_path(dialog, static_cast<TypedPath*>(typed));
}

struct AcceptPress {
  GtkWidget* dialog;
  TypedPath* typed;
};

void on_accept_pressed(GtkButton*, gpointer data) {
  auto* press = static_cast<AcceptPress*>(data);
  take_typed_path(press->dialog, press->typed);
}

BOOL run_dialog(LPOPENFILENAMEA ofn, bool open) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    return FALSE;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    return FALSE;
  }
  HWND owner = top_level(ofn->hwndOwner);
  GtkWindow* parent = nullptr;
  if (owner) {
    GtkWidget* w = lumatap::win32::widget_of(owner);
    if (w && GTK_IS_WINDOW(w)) parent = GTK_WINDOW(w);
  }
  std::string title = ofn->lpstrTitle && *ofn->lpstrTitle ? lumatap::ansi_to_utf8(ofn->lpstrTitle)
                                                          : std::string(open ? "Open" : "Save As");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), parent, open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
      GTK_RESPONSE_CANCEL, open ? "_Open" : "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  if (!dialog) {
    return FALSE;
  }
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(dialog), 720, 480);
  gtk_window_set_position(GTK_WINDOW(dialog), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (!open) gtk_file_chooser_set_do_overwrite_confirmation(chooser, (ofn->Flags & OFN_OVERWRITEPROMPT) != 0);

  StartText start = parse_start(*ofn);
  std::string folder_unix;
  if (!start.folder_dos.empty()) {
    if (auto u = lumatap::dos_to_unix(start.folder_dos); u && is_dir(*u)) folder_unix = *u;
  }
  if (folder_unix.empty()) {
    if (auto u = lumatap::dos_to_unix(lumatap::current_dos_directory()); u && is_dir(*u)) folder_unix = *u;
  }
  if (!folder_unix.empty()) gtk_file_chooser_set_current_folder(chooser, folder_unix.c_str());
  if (!start.is_pattern && !start.rest.empty()) {
    std::string name = lumatap::ansi_to_utf8(start.rest);
    if (open) {
      std::string full = folder_unix + "/" + name;
      if (exists(full)) gtk_file_chooser_set_filename(chooser, full.c_str());
    } else {
      gtk_file_chooser_set_current_name(chooser, name.c_str());
    }
  }

  std::vector<FileType> types = parse_filters(ofn->lpstrFilter);
  size_t selected = ofn->nFilterIndex > 0 ? ofn->nFilterIndex - 1 : 0;
  if (selected >= types.size()) selected = 0;
  std::string pattern_shown;
  std::string filter_log;
  GtkFileFilter* selected_filter = nullptr;
  for (size_t i = 0; i < types.size(); ++i) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, lumatap::ansi_to_utf8(types[i].label).c_str());
    for (const std::string& p : types[i].patterns) gtk_file_filter_add_pattern(f, any_case_glob(p).c_str());
    gtk_file_chooser_add_filter(chooser, f);
    if (i == selected) selected_filter = f;
    filter_log += (i ? ";" : "") + types[i].label + "=";
    for (size_t k = 0; k < types[i].patterns.size(); ++k) filter_log += (k ? "," : "") + types[i].patterns[k];
  }
  if (start.is_pattern) {
    // The pattern of the start text is what the list shows; it is the
    // selected type's own pattern or a type of its own.
    pattern_shown = start.rest;
    bool in_selected = false;
    if (selected < types.size()) {
      for (const std::string& p : types[selected].patterns) in_selected = in_selected || p == start.rest;
    }
    if (!in_selected) {
      GtkFileFilter* f = gtk_file_filter_new();
      gtk_file_filter_set_name(f, lumatap::ansi_to_utf8(start.rest).c_str());
      gtk_file_filter_add_pattern(f, any_case_glob(start.rest).c_str());
      gtk_file_chooser_add_filter(chooser, f);
      selected_filter = f;
    }
  }
  if (selected_filter) gtk_file_chooser_set_filter(chooser, selected_filter);

  ShowInfo info;
  info.owner = owner;
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%X", static_cast<unsigned>(ofn->Flags));
  info.line = std::string(open ? "open" : "save") + " title=\"" + (ofn->lpstrTitle ? ofn->lpstrTitle : "") +
              "\" folder=\"" + start.folder_dos + "\" unix=\"" + folder_unix + "\" pattern=\"" +
              pattern_shown + "\" filters=\"" + filter_log +
              "\" selected=" + (types.empty() ? std::string("0") : std::to_string(selected + 1)) +
              " defext=\"" + (ofn->lpstrDefExt ? ofn->lpstrDefExt : "") + "\" flags=" + flags;
  g_signal_connect(dialog, "map-event", G_CALLBACK(on_map), &info);
  TypedPath typed;
  AcceptPress press{dialog, &typed};
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(on_dialog_key), &typed);
  if (GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT))
    g_signal_connect(accept, "pressed", G_CALLBACK(on_accept_pressed), &press);

  BOOL owner_was_enabled = owner ? IsWindowEnabled(owner) : FALSE;
  if (owner) EnableWindow(owner, FALSE);

  BOOL chosen = FALSE;
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  for (int response; (response = gtk_dialog_run(GTK_DIALOG(dialog))) == GTK_RESPONSE_ACCEPT ||
                     response == kTypedPathResponse;) {
    std::string unix_path = typed.unix_path;
    if (response == GTK_RESPONSE_ACCEPT) {
      gchar* name = gtk_file_chooser_get_filename(chooser);
      if (!name) continue;
      unix_path = name;
      g_free(name);
    }
    auto dos = finish_choice(*ofn, unix_path, open);
    if (!dos) continue;  // must exist: the dialog stays open
    if (dos->size() + 1 > ofn->nMaxFile) {
      if (ofn->nMaxFile >= 2) {  // the size needed, as the platform reports it
        WORD needed = static_cast<WORD>(dos->size() + 1 > 0xFFFF ? 0xFFFF : dos->size() + 1);
        std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
      }
      break;
    }
    std::memcpy(ofn->lpstrFile, dos->c_str(), dos->size() + 1);
    size_t slash = dos->find_last_of("\\/");
    size_t offset = slash == std::string::npos ? 0 : slash + 1;
    ofn->nFileOffset = static_cast<WORD>(offset);
    size_t dot = dos->find_last_of('.');
    ofn->nFileExtension =
        static_cast<WORD>(dot != std::string::npos && dot >= offset ? dot + 1 : dos->size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
      std::string title_part = dos->substr(offset).substr(0, ofn->nMaxFileTitle - 1);
      std::memcpy(ofn->lpstrFileTitle, title_part.c_str(), title_part.size() + 1);
    }
    if (!(ofn->Flags & OFN_NOCHANGEDIR) && offset > 0) {
      lumatap::set_current_dos_directory(dos->substr(0, offset > 3 ? offset - 1 : offset));
    }
    chosen = TRUE;
    break;
  }
  if (owner && owner_was_enabled) EnableWindow(owner, TRUE);
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  if (owner) SetForegroundWindow(owner);
  return chosen;
}

HWND owner_of(CWnd* parent) {
  CWnd* wnd = parent ? parent : AfxGetMainWnd();
  return wnd ? wnd->GetSafeHwnd() : nullptr;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return run_dialog(ofn, true); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return run_dialog(ofn, false); }

IMPLEMENT_DYNAMIC(CFileDialog, CCmdTarget)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_pParentWnd(pParentWnd) {
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  m_ofn.hInstance = AfxGetInstanceHandle();
  if (lpszDefExt) {
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  if (lpszFileName) {
    std::strncpy(m_szFileName, lpszFileName, MAX_PATH - 1);
    m_szFileName[MAX_PATH - 1] = '\0';
  }
  if (lpszFilter) {
    // The class library's "|" form becomes the platform's zero-separated list.
    m_strFilter = lpszFilter;
    for (char& c : m_strFilter) {
      if (c == '|') c = '\0';
    }
    m_strFilter.push_back('\0');
    m_strFilter.push_back('\0');
    m_ofn.lpstrFilter = m_strFilter.c_str();
  }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
  if (!m_ofn.hwndOwner) m_ofn.hwndOwner = owner_of(m_pParentWnd);
  m_szFileTitle[0] = '\0';
  BOOL ok = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : ""); }

CString CFileDialog::GetFileName() const {
  CString path = GetPathName();
  return path.Mid(m_ofn.nFileOffset <= path.GetLength() ? m_ofn.nFileOffset : path.GetLength());
}

CString CFileDialog::GetFileExt() const {
  CString path = GetPathName();
  if (m_ofn.nFileExtension == 0 || m_ofn.nFileExtension >= path.GetLength()) return CString();
  return path.Mid(m_ofn.nFileExtension);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}
