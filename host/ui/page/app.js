// The module's window in the page: drawn from the state the program publishes, every user
// action sent back to it. The page keeps no state of the window of its own: a key the
// module's filter swallows never shows, since the field's text always comes from the state.
'use strict';

const desktop = document.getElementById('desktop');
const notice = document.getElementById('notice');

let version = 0;
let answeredBox = 0;
let reportSeen = null;
let reportShown = null;
let errorsDismissed = 0;
// The control the user just pressed: the page keeps the focus there until the module has
// moved its own focus to it (or refused to, for a while).
let pendingFocus = null;
// Elements of controls by window handle, kept from one drawing to the next so that focus,
// scroll positions and open lists survive.
let known = new Map();
let seen = new Set();

// Requests go one after the other: keys typed quickly must reach the module in their order.
let sending = Promise.resolve();
function post(path, body) {
  sending = sending.then(() =>
    fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    }).catch(() => {}),
  );
  return sending;
}

function act(type, h, extra) {
  return post('/api/action', Object.assign({ type, h }, extra || {}));
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function css(color) {
  // 0x00BBGGRR; system colours (high byte set) keep the look's own.
  if (color === undefined || color < 0 || color > 0xffffff) return '';
  return `rgb(${color & 255}, ${(color >> 8) & 255}, ${(color >> 16) & 255})`;
}

// A caption with its accelerator: "&Errores" shows E underlined, "&&" a plain "&".
function setCaption(el, text) {
  el.textContent = '';
  let plain = '';
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '&' && i + 1 < text.length) {
      i++;
      if (text[i] === '&') {
        plain += '&';
        continue;
      }
      if (plain) el.append(plain);
      plain = '';
      const u = document.createElement('u');
      u.textContent = text[i];
      el.append(u);
      continue;
    }
    plain += ch;
  }
  if (plain) el.append(plain);
}

function element(c, tag, className, make) {
  let el = known.get(c.h);
  if (!el || el.dataset.kind !== c.kind || el.tagName.toLowerCase() !== tag) {
    el = document.createElement(tag);
    el.className = className;
    el.dataset.kind = c.kind;
    el.dataset.h = String(c.h);
    if (make) make(el);
    known.set(c.h, el);
  }
  seen.add(c.h);
  return el;
}

function place(el, c) {
  el.classList.add('ctl');
  el.style.left = `${c.x}px`;
  el.style.top = `${c.y}px`;
  el.style.width = `${c.w}px`;
  el.style.height = `${c.ht}px`;
  el.classList.toggle('hidden', !c.visible);
  el.classList.toggle('disabled', !c.enabled);
  el.dataset.name = c.name;
  el.dataset.cls = c.cls;
  if (c.font) {
    el.style.fontWeight = c.font.style & 1 ? 'bold' : '';
    el.style.fontStyle = c.font.style & 2 ? 'italic' : '';
    el.style.textDecoration = c.font.style & 4 ? 'underline' : c.font.style & 8 ? 'line-through' : '';
    el.style.fontSize = c.font.size > 0 ? `${c.font.size}pt` : '';
    el.style.color = c.enabled ? css(c.font.color) : '';
  }
}

// What a press on a control does first: the focus moves to it (the field left runs its exit
// handler), as on the desktop.
function focusOnPress(el, h) {
  el.addEventListener('mousedown', () => {
    if (el.classList.contains('focused')) return;
    pendingFocus = { h, until: Date.now() + 2000 };
    act('focus', h);
  });
  el.addEventListener('keydown', (e) => {
    if (e.key === 'Tab') {
      e.preventDefault();
      act('leave', h);
    }
  });
}

function keyOf(e) {
  if (e.ctrlKey || e.metaKey || e.altKey) return null;
  if (e.key === 'Backspace') return '\b';
  if (e.key === 'Enter') return '\r';
  if (e.key === 'Escape') return '\x1b';
  return e.key.length === 1 ? e.key : null;
}

const draw = {
  TEdit(c) {
    const el = element(c, 'input', 'edit', (input) => {
      input.type = 'text';
      input.spellcheck = false;
      input.autocomplete = 'off';
      focusOnPress(input, c.h);
      input.addEventListener('keydown', (e) => {
        if (e.key === 'Tab') return;
        const key = keyOf(e);
        if (key === null) {
          if (e.key === 'Delete') e.preventDefault();
          return;
        }
        e.preventDefault();
        act('key', c.h, { key });
      });
      input.addEventListener('paste', (e) => {
        e.preventDefault();
        for (const ch of e.clipboardData.getData('text')) act('key', c.h, { key: ch });
      });
      input.addEventListener('cut', (e) => e.preventDefault());
      input.addEventListener('drop', (e) => e.preventDefault());
    });
    place(el, c);
    if (el.value !== c.text) {
      el.value = c.text;
      el.setSelectionRange(c.text.length, c.text.length);
    }
    el.disabled = !c.enabled;
    return el;
  },

  TMemo(c) {
    const el = element(c, 'textarea', 'memo', (area) => {
      area.readOnly = true;
    });
    place(el, c);
    if (el.value !== c.text) el.value = c.text;
    return el;
  },

  TLabel(c) {
    const el = element(c, 'div', 'label');
    place(el, c);
    // A label sizes itself to its text unless the module gave it a width.
    if (c.w === 0) el.style.width = '';
    if (c.ht === 0) el.style.height = '';
    if (el.dataset.caption !== c.text) {
      el.dataset.caption = c.text;
      setCaption(el, c.text);
    }
    return el;
  },

  TCheckBox(c) {
    const el = element(c, 'div', 'check', (box) => {
      box.tabIndex = 0;
      box.setAttribute('role', 'checkbox');
      box.append(document.createElement('span'), document.createElement('span'));
      box.firstChild.className = 'mark';
      focusOnPress(box, c.h);
      box.addEventListener('click', () => act('click', c.h));
      box.addEventListener('keydown', (e) => {
        if (e.key === ' ') {
          e.preventDefault();
          act('click', c.h);
        }
      });
    });
    place(el, c);
    el.dataset.checked = String(c.checked || 0);
    el.setAttribute('aria-checked', c.checked === 1 ? 'true' : c.checked === 2 ? 'mixed' : 'false');
    if (el.dataset.caption !== c.text) {
      el.dataset.caption = c.text;
      setCaption(el.lastChild, c.text);
    }
    return el;
  },

  TComboBox(c) {
    const el = element(c, 'select', 'combo', (select) => {
      focusOnPress(select, c.h);
      select.addEventListener('change', () => {
        const index = Number(select.value);
        if (index >= 0) act('select', c.h, { index });
      });
    });
    place(el, c);
    const items = JSON.stringify([c.items, c.index, c.text]);
    if (el.dataset.items !== items) {
      el.dataset.items = items;
      el.textContent = '';
      if (c.index < 0) {
        const none = new Option(c.text, '-1', true, true);
        none.disabled = true;
        none.hidden = true;
        el.append(none);
      }
      (c.items || []).forEach((text, i) => el.append(new Option(text, String(i), false, i === c.index)));
      el.value = String(c.index);
    }
    el.disabled = !c.enabled;
    return el;
  },

  TButton(c) {
    const el = element(c, 'button', 'button', (button) => {
      button.type = 'button';
      focusOnPress(button, c.h);
      button.addEventListener('click', () => act('click', c.h));
    });
    place(el, c);
    if (el.dataset.caption !== c.text) {
      el.dataset.caption = c.text;
      setCaption(el, c.text);
    }
    el.disabled = !c.enabled;
    return el;
  },

  TBitBtn(c) {
    return draw.TButton(c);
  },

  TSpeedButton(c) {
    const el = draw.TButton(c);
    el.classList.add('flat');
    el.classList.toggle('calendar', c.cls === 'TZsFecha' && !c.text);
    return el;
  },

  TGauge(c) {
    const el = element(c, 'div', 'gauge', (gauge) => {
      gauge.innerHTML = '<div class="fill"></div><div class="pct"></div>';
    });
    place(el, c);
    const g = c.gauge || { percent: 0, fore: 0, back: 0xffffff };
    el.dataset.percent = String(g.percent);
    el.style.background = css(g.back) || '#fff';
    el.firstChild.style.width = `${Math.max(0, Math.min(100, g.percent))}%`;
    el.firstChild.style.background = css(g.fore) || '#000';
    el.lastChild.textContent = `${g.percent}%`;
    return el;
  },

  TDBGrid(c) {
    const el = element(c, 'div', 'grid');
    place(el, c);
    const grid = c.grid || { columns: [], rows: [], current: -1, total: 0 };
    const key = JSON.stringify(grid);
    if (el.dataset.key !== key) {
      el.dataset.key = key;
      el.dataset.rows = String(grid.total);
      const scroll = el.scrollTop;
      const table = document.createElement('table');
      const head = table.createTHead().insertRow();
      const corner = document.createElement('th');
      corner.className = 'indicator';
      head.append(corner);
      let width = 12;
      for (const column of grid.columns) {
        const th = document.createElement('th');
        th.textContent = column.title;
        th.style.width = `${column.width}px`;
        width += column.width + 1;
        head.append(th);
      }
      table.style.width = `${width}px`;
      const body = table.createTBody();
      grid.rows.forEach((cells, i) => {
        const tr = body.insertRow();
        tr.className = i === grid.current ? 'current' : '';
        const indicator = tr.insertCell();
        indicator.className = 'indicator';
        indicator.textContent = i === grid.current ? '\u25B6' : '';
        for (const cell of cells) tr.insertCell().textContent = cell;
      });
      // The page gets the first rows only; the rest are counted.
      if (grid.total > grid.rows.length) {
        const more = body.insertRow();
        more.className = 'more';
        more.insertCell().className = 'indicator';
        const cell = more.insertCell();
        cell.colSpan = Math.max(1, grid.columns.length);
        cell.textContent = `\u2026 ${grid.total - grid.rows.length} filas más`;
      }
      el.textContent = '';
      el.append(table);
      el.scrollTop = scroll;
    }
    return el;
  },

  TGroupBox(c) {
    const el = element(c, 'div', 'group', (group) => {
      group.innerHTML = '<div class="frame"></div><div class="legend"></div>';
    });
    place(el, c);
    el.children[1].textContent = c.text;
    el.children[1].hidden = !c.text;
    drawChildren(el, c.children, 2);
    return el;
  },

  TPanel(c) {
    const el = element(c, 'div', 'panel raised', (panel) => {
      panel.innerHTML = '<div class="panel-caption"></div>';
    });
    place(el, c);
    el.firstChild.textContent = c.text;
    drawChildren(el, c.children, 1);
    return el;
  },

  TScrollBox(c) {
    const el = element(c, 'div', 'scroll');
    place(el, c);
    drawChildren(el, c.children, 0);
    return el;
  },

  TPageControl(c) {
    const el = element(c, 'div', 'pages', (pages) => {
      pages.innerHTML = '<div class="body"></div><div class="tabs" role="tablist"></div>';
    });
    place(el, c);
    const sheets = (c.children || []).filter((child) => child.kind === 'TTabSheet');
    const tabs = el.children[1];
    tabs.textContent = '';
    sheets.forEach((sheet, index) => {
      if (!sheet.tab) return;
      const tab = document.createElement('button');
      tab.type = 'button';
      tab.className = index === c.index ? 'tab active' : 'tab';
      tab.dataset.tab = sheet.name;
      tab.setAttribute('role', 'tab');
      tab.setAttribute('aria-selected', index === c.index ? 'true' : 'false');
      setCaption(tab, sheet.text);
      tab.addEventListener('click', () => act('click', sheet.h));
      tabs.append(tab);
    });
    // Sheets come after the tab strip's body so that they are drawn above it.
    drawChildren(el, c.children, 2, (child) => {
      if (child.kind !== 'TTabSheet') return;
      const sheetEl = known.get(child.h);
      sheetEl.classList.toggle('hidden', sheets.indexOf(child) !== c.index);
    });
    return el;
  },

  TTabSheet(c) {
    const el = element(c, 'div', 'sheet');
    place(el, c);
    drawChildren(el, c.children, 0);
    return el;
  },

  TRadioGroup(c) {
    return draw.TGroupBox(c);
  },
};

function drawControl(c) {
  const painter = draw[c.kind];
  if (painter) {
    const el = painter(c);
    el.classList.toggle('focused', !!c.focused);
    return el;
  }
  const el = element(c, 'div', 'unknown');
  place(el, c);
  if (!c.children) el.textContent = c.text;
  else drawChildren(el, c.children, 0);
  return el;
}

// The children of a container in their order, after its first `fixed` elements of its own.
function drawChildren(container, children, fixed, after) {
  const wanted = (children || []).map((child) => {
    const el = drawControl(child);
    if (after) after(child);
    return el;
  });
  const own = Array.from(container.children).slice(0, fixed);
  const order = own.concat(wanted);
  order.forEach((el, i) => {
    if (container.children[i] !== el) container.insertBefore(el, container.children[i] || null);
  });
  while (container.children.length > order.length) container.lastChild.remove();
}

// A form: caption bar with its close box, and its client area with the controls.
function drawForm(c, onClose) {
  const el = element(c, 'div', 'window', (win) => {
    win.innerHTML =
      '<div class="caption"><span class="title"></span><button class="close" type="button" aria-label="Cerrar">\u2715</button></div><div class="client"></div>';
    win.querySelector('.close').addEventListener('click', () => onClose(c));
  });
  el.dataset.name = c.name;
  el.querySelector('.title').textContent = c.text;
  const client = el.lastChild;
  client.style.width = `${c.cw ?? c.w}px`;
  client.style.height = `${c.ch ?? c.ht}px`;
  drawChildren(client, c.children, 0);
  return el;
}

function closeProgram() {
  if (!runPanel.mayClose()) return;
  post('/api/close', {});
}

function backdrop(child) {
  const layer = document.createElement('div');
  layer.className = 'backdrop';
  layer.append(child);
  return layer;
}

function boxElement(box) {
  const win = document.createElement('div');
  win.className = 'window box';
  win.dataset.name = 'message-box';
  win.setAttribute('role', 'alertdialog');
  win.innerHTML =
    '<div class="caption"><span class="title"></span></div><div class="body"><div class="icon"></div><div class="message"></div></div><div class="buttons"></div>';
  win.querySelector('.title').textContent = box.caption;
  const icon = win.querySelector('.icon');
  if (box.icon) icon.classList.add(box.icon);
  else icon.remove();
  win.dataset.icon = box.icon;
  win.querySelector('.message').textContent = box.text;
  const buttons = win.querySelector('.buttons');
  for (const button of box.buttons) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'button';
    b.dataset.result = String(button.result);
    setCaption(b, button.caption);
    b.addEventListener('click', () => {
      answeredBox = box.id;
      post('/api/answer', { id: box.id, result: button.result });
      layer.remove();
    });
    buttons.append(b);
  }
  const layer = backdrop(win);
  setTimeout(() => buttons.firstChild && buttons.firstChild.focus(), 0);
  return layer;
}

function reportElement(report) {
  const win = document.createElement('div');
  win.className = 'window report';
  win.dataset.name = 'error-report';
  win.innerHTML =
    '<div class="caption"><span class="title">Informe de errores</span></div><iframe title="Informe de errores"></iframe><div class="bar"><a target="_blank" rel="noopener">Abrir en una pestaña nueva</a><button class="button" type="button">Cerrar</button></div>';
  // The viewer opens the page at the dialog's width rather than whole (too small to read).
  win.querySelector('iframe').src = `${report.url}#view=FitH`;
  const link = win.querySelector('a');
  link.href = report.url;
  link.dataset.name = 'report-link';
  const layer = backdrop(win);
  win.querySelector('button').addEventListener('click', () => {
    layer.remove();
    reportLayer = null;
  });
  return layer;
}

let boxLayer = null;
let boxShown = 0;
let reportLayer = null;
const modalLayers = new Map();

// The run the program follows by itself, beside the window: it moves without "Actualizar".
let workspace = null;
let runEl = null;
function drawRun(run) {
  if (!runEl) {
    runEl = document.createElement('aside');
    runEl.className = 'window run';
    runEl.dataset.name = 'run-progress';
    runEl.setAttribute('aria-label', 'Avance de la liquidación');
    runEl.innerHTML =
      '<div class="caption"><span class="title">Avance de la liquidación</span></div><div class="body"><div class="state"></div><div class="meter"><div class="fill"></div><span class="percent"></span></div><div class="position"></div><div class="employee"></div><div class="times"></div></div>';
    workspace.append(runEl);
  }
  runEl.hidden = !run;
  if (!run) return;
  runEl.dataset.running = String(run.running);
  runEl.dataset.processed = String(run.processed);
  runEl.dataset.total = String(run.total);
  runEl.querySelector('.state').textContent = run.running ? 'En curso' : 'Terminada';
  runEl.querySelector('.fill').style.width = `${run.percent}%`;
  runEl.querySelector('.percent').textContent = `${run.percent}%`;
  runEl.querySelector('.position').textContent = `${run.processed} de ${run.total}`;
  runEl.querySelector('.employee').textContent = run.employee;
  const times = [`Tiempo: ${run.elapsed}`];
  if (run.rate) times.push(run.rate);
  if (run.left) times.push(run.left);
  runEl.querySelector('.times').textContent = times.join('  \u00b7  ');
}

function render(state) {
  seen = new Set();
  const w = state.window || {};
  if (!workspace) {
    workspace = document.createElement('div');
    workspace.className = 'workspace';
    desktop.prepend(workspace);
  }
  if (w.form) {
    const main = drawForm(w.form, closeProgram);
    if (workspace.firstChild !== main) workspace.prepend(main);
  }
  drawRun(state.progress);
  drawErrors(state.errors || []);

  // Modal forms of the module (a lookup dialog, the calendar), each above the window.
  const open = new Set();
  for (const form of w.modals || []) {
    if (!form) continue;
    open.add(form.h);
    const win = drawForm(form, (f) => act('close', f.h));
    let layer = modalLayers.get(form.h);
    if (!layer) {
      layer = backdrop(win);
      modalLayers.set(form.h, layer);
      document.body.append(layer);
    }
  }
  for (const [h, layer] of modalLayers) {
    if (!open.has(h)) {
      layer.remove();
      modalLayers.delete(h);
    }
  }
  for (const h of Array.from(known.keys())) if (!seen.has(h)) known.delete(h);

  const box = state.box;
  if (box && box.id !== answeredBox && box.id !== boxShown) {
    if (boxLayer) boxLayer.remove();
    boxLayer = boxElement(box);
    boxShown = box.id;
    document.body.append(boxLayer);
  } else if (!box && boxLayer) {
    boxLayer.remove();
    boxLayer = null;
    boxShown = 0;
  }

  // A report made after the page opened is shown at once; one from before is not.
  if (reportSeen === null) reportSeen = state.report ? state.report.id : 0;
  if (state.report && state.report.id > reportSeen && state.report.id !== reportShown) {
    if (reportLayer) reportLayer.remove();
    reportShown = state.report.id;
    reportLayer = reportElement(state.report);
    document.body.append(reportLayer);
  }

  syncFocus(w);
}

function focusedIn(c) {
  if (!c) return null;
  if (c.focused) return c;
  for (const child of c.children || []) {
    const found = focusedIn(child);
    if (found) return found;
  }
  return null;
}

// The page's focus follows the module's, unless a box or dialog of the page holds it.
function syncFocus(w) {
  if (boxLayer || reportLayer) return;
  const forms = (w.modals || []).filter(Boolean);
  const top = forms.length ? forms[forms.length - 1] : w.form;
  const focused = focusedIn(top);
  if (pendingFocus) {
    if (focused && focused.h === pendingFocus.h) pendingFocus = null;
    else if (Date.now() < pendingFocus.until) return;
    else pendingFocus = null;
  }
  if (!focused) return;
  const el = known.get(focused.h);
  if (el && document.activeElement !== el && typeof el.focus === 'function') el.focus({ preventScroll: true });
}

let errorsEl = null;
let errorsTimer = 0;
function drawErrors(errors) {
  if (!errorsEl) {
    errorsEl = document.createElement('div');
    errorsEl.id = 'errors';
    errorsEl.dataset.name = 'error-display';
    errorsEl.setAttribute('role', 'alert');
    errorsEl.innerHTML = '<span class="text"></span><button type="button" aria-label="Cerrar">\u2715</button>';
    errorsEl.lastChild.addEventListener('click', () => {
      errorsDismissed = Number(errorsEl.dataset.id || 0);
      errorsEl.hidden = true;
    });
    desktop.append(errorsEl);
  }
  const last = errors[errors.length - 1];
  if (!last || last.id <= errorsDismissed) {
    errorsEl.hidden = true;
    return;
  }
  if (errorsEl.dataset.id !== String(last.id)) {
    // Errors do not stop the user (typing a date raises one per key until it is whole); each
    // shows until the next one, a click on its close box, or a few seconds.
    clearTimeout(errorsTimer);
    errorsTimer = setTimeout(() => {
      errorsDismissed = Math.max(errorsDismissed, last.id);
      errorsEl.hidden = true;
    }, 8000);
  }
  errorsEl.hidden = false;
  errorsEl.dataset.id = String(last.id);
  errorsEl.dataset.class = last.class;
  errorsEl.firstChild.textContent = last.text;
}

function showNotice(text) {
  notice.textContent = text;
  notice.hidden = false;
}

async function follow() {
  for (;;) {
    let state;
    try {
      const response = await fetch(`/api/state?since=${version}`, { cache: 'no-store' });
      if (response.status === 403) {
        showNotice('Acceso denegado: abra la dirección que imprimió insignias ui.');
        return;
      }
      state = await response.json();
    } catch (error) {
      if (version > 0) {
        showNotice('insignias ui terminó.');
        return;
      }
      await sleep(500);
      continue;
    }
    version = state.version;
    render(state);
    runPanel.onState((state.window || {}).run);
    document.body.dataset.version = String(version);
    if (state.closing) {
      showNotice('insignias ui terminó.');
      return;
    }
  }
}

follow();
