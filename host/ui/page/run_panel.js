// The host's panel beside the module's window: "Detener" while a run is live (it asks for
// confirmation, then the same stop as the terminal's Ctrl+C), the company's last runs with
// their state and totals, and each run's results as a CSV download. app.js hands it every
// state and asks it before the program closes.
'use strict';

const runPanel = (() => {
  const panel = document.createElement('aside');
  panel.id = 'run-panel';
  panel.dataset.name = 'run-panel';
  panel.innerHTML =
    '<div class="caption"><span class="title">Liquidaciones</span></div>' +
    '<div class="body">' +
    '<button type="button" data-name="stop-run" hidden>Detener</button>' +
    '<p class="status" data-name="run-status"></p>' +
    '<table data-name="runs"><thead><tr><th>Nro.</th><th>Inicio</th><th>Estado</th><th>Procesados</th>' +
    '<th>Liquidados</th><th>Errores</th><th>Puntos</th><th></th></tr></thead><tbody></tbody></table>' +
    '</div>';
  document.body.append(panel);
  const stopButton = panel.querySelector('[data-name="stop-run"]');
  const status = panel.querySelector('[data-name="run-status"]');
  const rows = panel.querySelector('tbody');

  let live = false;
  let stopping = false;
  let ended = -1;

  const kConfirmStop = '¿Detener la liquidación después del empleado en curso?\n' +
    'Los empleados ya liquidados se conservan; vuelva a ejecutarla para liquidar los demás.';
  const kConfirmClose = 'Hay una liquidación en curso.\n' +
    '¿Detenerla después del empleado en curso y salir? (Cancelar: seguir en la página)';

  async function askStop() {
    const response = await fetch('/api/stop', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: '{}',
    }).catch(() => null);
    if (response && response.status === 204) {
      stopping = true;
      status.textContent = 'Deteniendo la liquidación después del empleado en curso...';
    } else if (response) {
      status.textContent = (await response.text()).trim();
    }
    draw();
  }

  function cell(text, className) {
    const td = document.createElement('td');
    td.textContent = text;
    if (className) td.className = className;
    return td;
  }

  async function loadRuns() {
    let answer;
    try {
      answer = await (await fetch('/api/runs', { cache: 'no-store' })).json();
    } catch {
      return;
    }
    rows.replaceChildren();
    if (answer.error) {
      status.textContent = answer.error;
      return;
    }
    for (const run of answer.runs) {
      const tr = document.createElement('tr');
      tr.dataset.run = String(run.liquidacion);
      tr.dataset.state = run.estado;
      tr.append(cell(String(run.liquidacion), 'n'), cell(run.inicio), cell(run.estado), cell(String(run.procesados), 'n'),
        cell(String(run.liquidados), 'n'), cell(String(run.errores), 'n'), cell(String(run.puntos), 'n'));
      const link = document.createElement('a');
      link.href = `/api/results/${run.liquidacion}.csv`;
      link.download = `liquidacion-${run.liquidacion}.csv`;
      link.textContent = 'CSV';
      link.dataset.name = 'results-link';
      const td = document.createElement('td');
      td.append(link);
      tr.append(td);
      rows.append(tr);
    }
  }

  function draw() {
    stopButton.hidden = !live;
    stopButton.disabled = stopping;
    if (!live && !stopping) status.textContent = '';
  }

  stopButton.addEventListener('click', () => {
    if (window.confirm(kConfirmStop)) askStop();
  });
  // Closing the tab during a run: the browser's own question; the program goes on.
  window.addEventListener('beforeunload', (e) => {
    if (!live) return;
    e.preventDefault();
    e.returnValue = '';
  });

  return {
    onState(run) {
      live = Boolean(run && run.live);
      stopping = live && Boolean(run.stopping);
      draw();
      if (run && run.ended !== ended) {
        ended = run.ended;
        loadRuns();
      }
    },
    // True when the program may close now; during a run the user chooses to stop it first.
    mayClose() {
      if (!live) return true;
      if (!window.confirm(kConfirmClose)) return false;
      askStop();
      return true;
    },
  };
})();
