#include "tree_view_script.h"

namespace lumatap::shelltree {

// Run as function (element, object). Names reach the page only as text
// nodes. The drawing lives inside the element, so the element's own
// position, stacking order and visibility decide what is seen.
const char16_t kTreeViewScript[] =
    uR"JS(
'use strict';
const el = element, tree = object;
const doc = el.ownerDocument;
const SVG = 'http://www.w3.org/2000/svg';
const num = (name, dflt) => { try { const v = Number(tree[name]); return isNaN(v) ? dflt : v; } catch (e) { return dflt; } };
const enabled = num('Enabled', -1) !== 0;
const tabStop = num('TabStop', -1) !== 0;
const threeD = num('Appearance', 1) !== 0;
const border = num('BorderStyle', 0) !== 0;

// The box: the element's style, else the extent in hundredths of a millimetre at 96 dpi.
if (getComputedStyle(el).display === 'inline') el.style.display = 'inline-block';
const himetric = v => Math.round(v * 96 / 2540) + 'px';
if (!el.style.width && num('_cx', 0) > 0) el.style.width = himetric(num('_cx', 0));
if (!el.style.height && num('_cy', 0) > 0) el.style.height = himetric(num('_cy', 0));
el.style.verticalAlign = el.style.verticalAlign || 'top';

const box = doc.createElement('div');
box.setAttribute('role', 'tree');
box.className = 'lumatap-tree';
Object.assign(box.style, {
  boxSizing: 'border-box', width: '100%', height: '100%', overflow: 'auto', background: '#ffffff',
  color: enabled ? '#000000' : '#808080', font: '8pt "MS Sans Serif", Tahoma, Arial, sans-serif',
  textAlign: 'left', whiteSpace: 'nowrap', cursor: 'default', userSelect: 'none', outline: 'none',
  border: threeD ? '2px inset #d4d0c8' : (border ? '1px solid #000000' : 'none'), padding: '1px',
});
el.appendChild(box);

function svg(w, h, parts) {
  const s = doc.createElementNS(SVG, 'svg');
  s.setAttribute('width', w); s.setAttribute('height', h); s.setAttribute('viewBox', '0 0 ' + w + ' ' + h);
  s.style.verticalAlign = 'middle'; s.style.flex = 'none';
  for (const [tag, attrs] of parts) {
    const p = doc.createElementNS(SVG, tag);
    for (const k in attrs) p.setAttribute(k, attrs[k]);
    s.appendChild(p);
  }
  return s;
}
const folderIcon = open => svg(16, 16, [
  ['path', { d: 'M1.5 3.5h5l1.5 2h6.5v8h-13z', fill: open ? '#ffe88a' : '#f6d55c', stroke: '#9c7a16' }],
  ['path', { d: 'M1.5 6.5h13', stroke: '#9c7a16' }]]);
const fileIcon = () => svg(16, 16, [
  ['path', { d: 'M3.5 1.5h6l3 3v10h-9z', fill: '#ffffff', stroke: '#606060' }],
  ['path', { d: 'M9.5 1.5v3h3', fill: 'none', stroke: '#606060' }],
  ['path', { d: 'M5 7.5h6M5 9.5h6M5 11.5h4', stroke: '#9ab0d0' }]]);
const toggleIcon = expanded => svg(9, 9, [
  ['rect', { x: 0.5, y: 0.5, width: 8, height: 8, fill: '#ffffff', stroke: '#808080' }],
  ['path', { d: expanded ? 'M2 4.5h5' : 'M2 4.5h5M4.5 2v5', stroke: '#000000' }]]);

// Tree state: children by folder key ('' is the top level), what is open, the selection.
const kids = new Map();
const open = new Set();
let selected = '';
let visible = [];  // the rows shown, in order: {key, name, folder, depth, parent}

function load(key) {
  const text = String(tree.Rows(key) || '');
  const list = [];
  for (const line of text.split('\n')) {
    const f = line.split('\t');
    if (f.length === 3 && f[2]) list.push({ folder: f[0] === 'folder', name: f[1], key: f[2] });
  }
  kids.set(key, list);
  return list;
}

function draw() {
  const top = box.scrollTop;
  while (box.firstChild) box.removeChild(box.firstChild);
  visible = [];
  const walk = (parent, depth) => {
    for (const n of kids.get(parent) || []) {
      visible.push({ key: n.key, name: n.name, folder: n.folder, depth: depth, parent: parent });
      if (n.folder && open.has(n.key)) {
        if (!kids.has(n.key)) load(n.key);
        walk(n.key, depth + 1);
      }
    }
  };
  walk('', 0);
  for (const r of visible) {
    const row = doc.createElement('div');
    row.setAttribute('role', 'treeitem');
    row.dataset.key = r.key;
    row.style.display = 'flex';
    row.style.alignItems = 'center';
    row.style.height = '18px';
    row.style.paddingLeft = (2 + r.depth * 16) + 'px';
    const toggle = doc.createElement('span');
    Object.assign(toggle.style, { width: '13px', flex: 'none', display: 'inline-flex', alignItems: 'center' });
    if (r.folder) {
      toggle.className = 'lumatap-toggle';
      toggle.appendChild(toggleIcon(open.has(r.key)));
    }
    row.appendChild(toggle);
    row.appendChild(r.folder ? folderIcon(open.has(r.key)) : fileIcon());
    const label = doc.createElement('span');
    label.className = 'lumatap-label';
    label.textContent = r.name;
    label.style.marginLeft = '3px';
    label.style.padding = '0 2px';
    if (r.key === selected) {
      label.style.background = focused ? '#0a246a' : '#d4d0c8';
      label.style.color = focused ? '#ffffff' : '#000000';
      row.setAttribute('aria-selected', 'true');
    }
    row.appendChild(label);
    box.appendChild(row);
  }
  box.scrollTop = top;
  const cur = box.querySelector('[aria-selected]');
  if (cur) cur.scrollIntoView({ block: 'nearest' });
}

function refresh() {
  if (!tree.Shown) return;
  kids.clear();
  load('');
  draw();
}

function rowOf(target) {
  for (let n = target; n && n !== box; n = n.parentNode)
    if (n.dataset && n.dataset.key !== undefined) return n;
  return null;
}
const find = key => visible.findIndex(r => r.key === key);

function choose(key, click) {
  selected = key;
  draw();
  if (click) tree.Click(key); else tree.Select(key);
}

function setOpen(key, yes) {
  if (yes) open.add(key); else open.delete(key);
  // A closed folder is read afresh when opened again.
  if (!yes) kids.delete(key);
  draw();
}

box.addEventListener('mousedown', e => {
  if (!enabled || e.button !== 0) return;
  const row = rowOf(e.target);
  // The rows are redrawn below; the focus must not follow the old ones away.
  e.preventDefault();
  if (usable()) box.focus();
  if (!row) return;
  const key = row.dataset.key, r = visible[find(key)];
  if (r && r.folder && e.target.closest && e.target.closest('.lumatap-toggle')) {
    setOpen(key, !open.has(key));
    return;
  }
  choose(key, true);
});
box.addEventListener('dblclick', e => {
  if (!enabled) return;
  const row = rowOf(e.target);
  if (!row || (e.target.closest && e.target.closest('.lumatap-toggle'))) return;
  const r = visible[find(row.dataset.key)];
  if (r && r.folder) setOpen(r.key, !open.has(r.key));
});
box.addEventListener('keydown', e => {
  if (!enabled) return;
  const i = find(selected);
  const r = i >= 0 ? visible[i] : null;
  const go = j => { if (visible.length) choose(visible[Math.max(0, Math.min(visible.length - 1, j))].key, false); };
  switch (e.key) {
    case 'ArrowDown': go(i < 0 ? 0 : i + 1); break;
    case 'ArrowUp': go(i < 0 ? 0 : i - 1); break;
    case 'Home': go(0); break;
    case 'End': go(visible.length - 1); break;
    case 'ArrowRight':
      if (!r) go(0);
      else if (r.folder && !open.has(r.key)) setOpen(r.key, true);
      else if (r.folder && i + 1 < visible.length && visible[i + 1].parent === r.key) go(i + 1);
      break;
    case 'ArrowLeft':
      if (r && r.folder && open.has(r.key)) setOpen(r.key, false);
      else if (r && r.parent) go(find(r.parent));
      break;
    case '+': if (r && r.folder) setOpen(r.key, true); break;
    case '-': if (r && r.folder) setOpen(r.key, false); break;
    case 'Enter':
      if (!r) break;
      if (r.folder) setOpen(r.key, !open.has(r.key));
      tree.Click(r.key);
      break;
    default: return;
  }
  e.preventDefault();
  e.stopPropagation();
});
let focused = false;
box.addEventListener('focus', () => {
  if (!usable()) { box.blur(); return; }
  focused = true;
  draw();
});
box.addEventListener('blur', () => { focused = false; draw(); });

// Seen and used only where nothing covers it: a tree behind another keeps out of the Tab order.
function usable() {
  const b = el.getBoundingClientRect();
  if (b.width <= 0 || b.height <= 0 || getComputedStyle(el).visibility === 'hidden') return false;
  const x = b.left + b.width / 2, y = b.top + b.height / 2;
  if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return true;
  const hit = doc.elementFromPoint(x, y);
  return !hit || el === hit || el.contains(hit);
}
function updateTabStop() {
  box.tabIndex = enabled && tabStop && usable() ? 0 : -1;
  if (doc.activeElement === box && !usable()) box.blur();
}
new MutationObserver(updateTabStop).observe(doc.documentElement,
  { attributes: true, attributeFilter: ['style', 'class'], subtree: true });
addEventListener('load', updateTabStop);
addEventListener('resize', updateTabStop);
updateTabStop();

el.addEventListener('OnRefresh', refresh);
refresh();
)JS";

}  // namespace lumatap::shelltree
