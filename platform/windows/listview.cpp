// The report-style list view over a GtkTreeView. The texts are kept here in
// ANSI as the program gave them (that is what reading back returns); the
// GTK model holds their UTF-8 form for display.
#include "windows/listview.h"

#include <cstring>

#include "windows/detail/widget_text.h"
#include "windows/detail/window_realisation.h"

namespace lumatap::win32::detail {
namespace {

constexpr int kMaxSubItems = 32;

struct Column {
  int sub_item = 0;
  int width = 0;
  int fmt = LVCFMT_LEFT;
  std::string text;
  GtkTreeViewColumn* gtk = nullptr;
};

struct ListViewState : ControlData {
  GtkListStore* store = nullptr;
  GtkTreeView* view = nullptr;
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
  DWORD extended_style = 0;
  ~ListViewState() override {
    if (store) g_object_unref(store);
  }
};

ListViewState* state_of(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? static_cast<ListViewState*>(w->control.get()) : nullptr;
}

float xalign_of(int fmt) {
  switch (fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
      return 1.0f;
    case LVCFMT_CENTER:
      return 0.5f;
    default:
      return 0.0f;
  }
}

void apply_column(Column& c) {
  gtk_tree_view_column_set_title(c.gtk, to_utf8(c.text).c_str());
  gtk_tree_view_column_set_fixed_width(c.gtk, std::max(1, c.width));
  gtk_tree_view_column_set_alignment(c.gtk, xalign_of(c.fmt));
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(c.gtk));
  for (GList* l = cells; l; l = l->next) g_object_set(l->data, "xalign", xalign_of(c.fmt), nullptr);
  g_list_free(cells);
}

bool row_iter(ListViewState* s, int row, GtkTreeIter* iter) {
  return row >= 0 && row < static_cast<int>(s->rows.size()) &&
         gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(s->store), iter, nullptr, row);
}

LRESULT copy_text(const std::string& text, LVITEMA* item) {
  if (!item->pszText || item->cchTextMax <= 0) return 0;
  size_t n = std::min<size_t>(static_cast<size_t>(item->cchTextMax) - 1, text.size());
  std::memcpy(item->pszText, text.data(), n);
  item->pszText[n] = 0;
  return static_cast<LRESULT>(n);
}

BOOL set_text(ListViewState* s, int row, int sub, LPCSTR text) {
  GtkTreeIter iter;
  if (sub < 0 || sub >= kMaxSubItems || !row_iter(s, row, &iter)) return FALSE;
  auto& cells = s->rows[row];
  if (static_cast<int>(cells.size()) <= sub) cells.resize(sub + 1);
  cells[sub] = text ? text : "";
  gtk_list_store_set(s->store, &iter, sub, to_utf8(cells[sub]).c_str(), -1);
  return TRUE;
}

LRESULT insert_column(ListViewState* s, int index, const LVCOLUMNA* col) {
  if (!col) return -1;
  int n = static_cast<int>(s->columns.size());
  index = std::clamp(index, 0, n);
  Column c;
  c.sub_item = (col->mask & LVCF_SUBITEM) ? col->iSubItem : index;
  if (c.sub_item < 0 || c.sub_item >= kMaxSubItems) return -1;
  c.width = (col->mask & LVCF_WIDTH) ? col->cx : 50;
  c.fmt = (col->mask & LVCF_FMT) ? col->fmt : LVCFMT_LEFT;
  if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
  GtkCellRenderer* cell = gtk_cell_renderer_text_new();
  g_object_set(cell, "ellipsize", PANGO_ELLIPSIZE_END, "ypad", 0, nullptr);
  c.gtk = gtk_tree_view_column_new_with_attributes("", cell, "text", c.sub_item, nullptr);
  gtk_tree_view_column_set_sizing(c.gtk, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_resizable(c.gtk, TRUE);
  apply_column(c);
  gtk_tree_view_insert_column(s->view, c.gtk, index);
  s->columns.insert(s->columns.begin() + index, c);
  return index;
}

LRESULT listview_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  ListViewState* s = state_of(hwnd);
  if (!s) return DefWindowProcA(hwnd, msg, wparam, lparam);
  auto* item = reinterpret_cast<LVITEMA*>(lparam);
  int n_rows = static_cast<int>(s->rows.size());
  int n_cols = static_cast<int>(s->columns.size());
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LVM_GETITEMCOUNT:
      return n_rows;
    case LVM_INSERTCOLUMNA:
      return insert_column(s, static_cast<int>(wparam), reinterpret_cast<const LVCOLUMNA*>(lparam));
    case LVM_DELETECOLUMN: {
      int i = static_cast<int>(wparam);
      if (i < 0 || i >= n_cols) return FALSE;
      gtk_tree_view_remove_column(s->view, s->columns[i].gtk);
      s->columns.erase(s->columns.begin() + i);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      int i = static_cast<int>(wparam);
      return i >= 0 && i < n_cols ? s->columns[i].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
      int i = static_cast<int>(wparam);
      if (i < 0 || i >= n_cols) return FALSE;
      s->columns[i].width = static_cast<int>(LOWORD(lparam));
      apply_column(s->columns[i]);
      return TRUE;
    }
    case LVM_GETCOLUMNA:
    case LVM_SETCOLUMNA: {
      int i = static_cast<int>(wparam);
      auto* col = reinterpret_cast<LVCOLUMNA*>(lparam);
      if (!col || i < 0 || i >= n_cols) return FALSE;
      Column& c = s->columns[i];
      if (msg == LVM_SETCOLUMNA) {
        if (col->mask & LVCF_WIDTH) c.width = col->cx;
        if (col->mask & LVCF_FMT) c.fmt = col->fmt;
        if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
        apply_column(c);
        return TRUE;
      }
      if (col->mask & LVCF_WIDTH) col->cx = c.width;
      if (col->mask & LVCF_FMT) col->fmt = c.fmt;
      if (col->mask & LVCF_SUBITEM) col->iSubItem = c.sub_item;
      if ((col->mask & LVCF_TEXT) && col->pszText && col->cchTextMax > 0) {
        size_t len = std::min<size_t>(static_cast<size_t>(col->cchTextMax) - 1, c.text.size());
        std::memcpy(col->pszText, c.text.data(), len);
        col->pszText[len] = 0;
      }
      return TRUE;
    }
    case LVM_INSERTITEMA: {
      if (!item || item->iSubItem != 0 || item->iItem < 0) return -1;
      int pos = std::min(item->iItem, n_rows);
      std::string text = ((item->mask & LVIF_TEXT) && item->pszText) ? item->pszText : "";
      s->rows.insert(s->rows.begin() + pos, std::vector<std::string>{text});
      GtkTreeIter iter;
      gtk_list_store_insert_with_values(s->store, &iter, pos, 0, to_utf8(text).c_str(), -1);
      return pos;
    }
    case LVM_SETITEMA:
      if (!item) return FALSE;
      if (!(item->mask & LVIF_TEXT)) return item->iItem >= 0 && item->iItem < n_rows;
      return set_text(s, item->iItem, item->iSubItem, item->pszText);
    case LVM_SETITEMTEXTA:
      if (!item) return FALSE;
      return set_text(s, static_cast<int>(wparam), item->iSubItem, item->pszText);
    case LVM_GETITEMTEXTA: {
      int row = static_cast<int>(wparam);
      if (!item) return 0;
      if (row < 0 || row >= n_rows || item->iSubItem < 0) return copy_text("", item);
      const auto& cells = s->rows[row];
      return copy_text(item->iSubItem < static_cast<int>(cells.size()) ? cells[item->iSubItem] : "", item);
    }
    case LVM_GETITEMA: {
      if (!item || item->iItem < 0 || item->iItem >= n_rows) return FALSE;
      if (item->mask & LVIF_TEXT) {
        const auto& cells = s->rows[item->iItem];
        copy_text(item->iSubItem >= 0 && item->iSubItem < static_cast<int>(cells.size())
                      ? cells[item->iSubItem]
                      : "",
                  item);
      }
      return TRUE;
    }
    case LVM_DELETEITEM: {
      GtkTreeIter iter;
      int row = static_cast<int>(wparam);
      if (!row_iter(s, row, &iter)) return FALSE;
      gtk_list_store_remove(s->store, &iter);
      s->rows.erase(s->rows.begin() + row);
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      gtk_list_store_clear(s->store);
      s->rows.clear();
      return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = s->extended_style;
      DWORD mask = wparam ? static_cast<DWORD>(wparam) : 0xFFFFFFFF;
      s->extended_style = (old & ~mask) | (static_cast<DWORD>(lparam) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s->extended_style;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace

ControlParts make_listview_control(HWND hwnd, const ControlCreateInfo& info) {
  Window* w = find(hwnd);
  auto owned = std::make_unique<ListViewState>();
  ListViewState* s = owned.get();
  GType types[kMaxSubItems];
  for (auto& t : types) t = G_TYPE_STRING;
  s->store = gtk_list_store_newv(kMaxSubItems, types);
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(s->store));
  s->view = GTK_TREE_VIEW(view);
  gtk_style_context_add_class(gtk_widget_get_style_context(view), "lumatap-listview-view");
  gtk_tree_view_set_headers_visible(s->view, !(info.style & LVS_NOCOLUMNHEADER));
  gtk_tree_view_set_headers_clickable(s->view, FALSE);
  gtk_tree_view_set_enable_search(s->view, FALSE);
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(s->view),
                              (info.style & LVS_SINGLESEL) ? GTK_SELECTION_SINGLE : GTK_SELECTION_MULTIPLE);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller), FALSE);
  gtk_style_context_add_class(gtk_widget_get_style_context(scroller), "lumatap-listview");
  if ((info.style & WS_BORDER) || (info.ex_style & WS_EX_CLIENTEDGE))
    gtk_style_context_add_class(gtk_widget_get_style_context(scroller), "lumatap-border");
  gtk_container_add(GTK_CONTAINER(scroller), view);
  w->control = std::move(owned);
  return ControlParts{scroller, listview_proc, view};
}

}  // namespace lumatap::win32::detail
