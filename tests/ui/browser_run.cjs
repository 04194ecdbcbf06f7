// insignias ui in headless Chromium: a whole liquidation as a user makes it on the page (the
// date typed and left, the evaluation option and its messages, the query, the start, the
// information message, the program's own progress box following the run, "Actualizar" while the gauge
// fills and pressed again and again to the end, the closing message, the error
// report as PDF), the page's refusals without the token, and screenshots before, during and
// after the run; then the host's panel beside the window: the runs with their results as CSV,
// a second run stopped with "Detener", a third with the close box and a fourth with Ctrl+C. Exit 0 passed, 1 failed, 77 skipped (no Chromium).
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const argv = process.argv.slice(2);
function option(name) {
  const at = argv.indexOf(`--${name}`);
  if (at < 0 || at + 1 >= argv.length) throw new Error(`missing --${name}`);
  return argv[at + 1];
}
const modules = path.resolve(option('modules'));
const insignias = path.resolve(option('insignias'));
const server = path.resolve(option('server'));
const work = path.resolve(option('work'));

// The run is held at a third of them while the user watches it.
const EMPLOYEES = 3000;
const PASSWORD = 'clave-de-prueba-ui';
const LIMIT_MS = 170000;

function findChromium() {
  const given = process.env.INSIGNIAS_CHROMIUM;
  if (given) return fs.existsSync(given) ? given : null;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  return null;
}

const children = [];
function track(child) {
  children.push(child);
  return child;
}
// SIGTERM first, so that insignias ui unloads the module and removes its private folder.
async function endChildren() {
  const running = children.filter((child) => child.exitCode === null && child.signalCode === null);
  for (const child of running) child.kill('SIGTERM');
  const end = Date.now() + 5000;
  while (Date.now() < end && running.some((child) => child.exitCode === null && child.signalCode === null))
    await sleep(100);
  stopChildren();
}

function stopChildren() {
  for (const child of children)
    if (child.exitCode === null && child.signalCode === null) {
      try {
        child.kill('SIGKILL');
      } catch {}
    }
}

function check(condition, what) {
  if (!condition) throw new Error(`check failed: ${what}`);
  console.log(`ok - ${what}`);
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls until probe() is true; fails naming what it waited for.
async function until(what, probe, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    if (await probe()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

function two(n) {
  return String(n).padStart(2, '0');
}

// A request made by hand, so that its Host header is the one given.
function rawGet(port, pathname, headers) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: pathname, method: 'GET', headers }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    req.end();
  });
}

function startUi(database, env) {
  const ui = track(
    spawn(insignias, ['ui', '--database', database, '--user', 'demo', '--company', '1'], {
      env,
      stdio: ['ignore', 'pipe', 'pipe'],
    }),
  );
  let err = '';
  let out = '';
  ui.stderr.on('data', (d) => {
    err += d;
    process.stderr.write(`[insignias ui] ${d}`);
  });
  const url = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address from insignias ui: ${out} ${err}`)), 20000);
    ui.stdout.on('data', (d) => {
      out += d;
      const found = out.match(/Abra (http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]{64}))/);
      if (found) {
        clearTimeout(timer);
        resolve({ url: found[1], port: Number(found[2]), token: found[3] });
      }
    });
    ui.on('exit', (code) => reject(new Error(`insignias ui ended (${code}): ${err}`)));
  });
  const exited = new Promise((resolve) => ui.on('exit', (code, signal) => resolve({ code, signal })));
  return { ui, url, exited, output: () => out };
}

// The liquidation's gate (INSIGNIAS_RUN_GATE): the run takes a byte before each employee, commits
// and waits when there is none, and runs freely once the gate is closed here.
function runGate(file) {
  execFileSync('mkfifo', ['-m', '600', file]);
  // Read and write: the open does not wait for the run, and what is written stays until it reads.
  let fd = fs.openSync(file, 'r+');
  return {
    let: (employees) => fs.writeSync(fd, 'x'.repeat(employees)),
    open: () => {
      if (fd !== null) fs.closeSync(fd);
      fd = null;
    },
    // Holds the next run again.
    close: () => {
      if (fd === null) fd = fs.openSync(file, 'r+');
    },
  };
}

// The rows of a query on the database, read beside the program.
function sqlCount(database, sql) {
  return Number(String(execFileSync('sqlite3', [database, sql])).trim());
}

// The position the run's registry row shows, read beside the program.
function registryProgress(database) {
  const out = execFileSync('sqlite3', [database, 'SELECT COALESCE(MAX(NRO_REGI), 0) FROM GN_RGPRO;']);
  return Number(String(out).trim());
}

// True once the run's row says it has ended, as the database records it.
function runEnded(database) {
  const out = execFileSync('sqlite3', [database, "SELECT COUNT(*) FROM BP_EJLIQ WHERE EST_EJEC <> 'P';"]);
  return Number(String(out).trim()) > 0;
}

async function main() {
  const chromiumPath = findChromium();
  if (!chromiumPath) {
    console.log('SKIP: no chromium on PATH (Debian package chromium, or INSIGNIAS_CHROMIUM)');
    return 77;
  }
  const { chromium } = require(path.join(modules, 'playwright-core'));

  fs.rmSync(work, { recursive: true, force: true });
  const shots = path.join(work, 'screenshots');
  fs.mkdirSync(shots, { recursive: true });
  const database = path.join(work, 'demo.sqlite3');
  const env = {
    ...process.env,
    HOME: work,
    XDG_DATA_HOME: path.join(work, 'data'),
    TARVEX_DRIVE_C: path.join(work, 'drive_c'),
    INSIGNIAS_PASSWORD: PASSWORD,
    INSIGNIAS_RUN_GATE: path.join(work, 'run-gate'),
  };
  execFileSync(server, ['--init-demo', String(EMPLOYEES), '--database', database], { env, stdio: 'inherit' });
  const gate = runGate(env.INSIGNIAS_RUN_GATE);

  const { url, exited } = startUi(database, env);
  const { url: address, port, token } = await url;
  console.log(`insignias ui at port ${port}`);

  // Every request without the right token, or to another host name, is refused.
  const base = `http://127.0.0.1:${port}`;
  for (const [what, pathname, headers] of [
    ['page without token', '/', {}],
    ['page with a wrong token', `/?token=${'0'.repeat(64)}`, {}],
    ['page with a token one character short', `/?token=${token.slice(1)}`, {}],
    ['state with a wrong cookie', '/api/state?since=0', { Cookie: `insignias_ui=${'f'.repeat(64)}` }],
    ['script without token', '/app.js', {}],
    ['report without token', '/report/1.pdf', {}],
    ['the right token sent to another host name', `/?token=${token}`, { Host: `insignias.example:${port}` }],
  ])
    check((await rawGet(port, pathname, headers)) === 403, `403 for ${what}`);
  const refusedAction = await fetch(`${base}/api/action`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ type: 'click', h: 1 }),
  });
  check(refusedAction.status === 403, '403 for an action without token');

  const browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  try {
    const context = await browser.newContext({ viewport: { width: 1500, height: 620 } });
    const page = await context.newPage();
    page.setDefaultTimeout(20000);
    const named = (name) => page.locator(`[data-name="${name}"]`);
    const box = named('message-box');
    const shot = async (name) => {
      const file = path.join(shots, `${name}.png`);
      await page.screenshot({ path: file });
      console.log(`screenshot: ${file}`);
    };
    // The open message: its text; then it is answered with its button.
    const message = async (expected) => {
      await box.waitFor();
      const text = await box.locator('.message').textContent();
      if (expected !== undefined) check(text === expected, `message "${expected.replace(/\n/g, '\\n')}"`);
      return text;
    };
    const answer = async (caption = 'Aceptar') => {
      await box.locator('button', { hasText: caption }).click();
      await box.waitFor({ state: 'detached' });
    };
    const field = named('edtFecInic');
    const typeDate = async (text) => {
      await field.click();
      const length = (await field.inputValue()).length;
      for (let i = 0; i < length; i++) await page.keyboard.press('Backspace');
      await page.keyboard.type(text);
      const shown = text.replace(/[^0-9/]/g, '');
      await until(`the date field to read "${shown}"`, async () => (await field.inputValue()) === shown);
    };
    const leaveDate = async () => {
      await field.click();
      await page.keyboard.press('Tab');
    };
    const valueIs = (locator, want) => until(`"${want}"`, async () => (await locator.inputValue()) === want);
    const textIs = (locator, want) => until(`"${want}"`, async () => (await locator.textContent()) === want);
    const checkedIs = (want) =>
      until(`the option at ${want}`, async () => (await named('ChkEvalDes').getAttribute('data-checked')) === want);

    await page.goto(address);
    check(page.url() === `${base}/`, 'the token leaves the address bar for a cookie');
    await field.waitFor();
    const today = new Date();
    const year = today.getFullYear();
    const month = today.getMonth() + 1;
    const firstOfMonth = `01/${two(month)}/${year}`;
    await valueIs(field, firstOfMonth);
    check((await page.locator('.window .title').first().textContent()) === 'FrmInsCalc - Liquidacion Insignias',
      'the window caption');
    const client = await page.locator('.window > .client').first().boundingBox();
    check(client.width === 648 && client.height === 517, 'the form is 648 x 517');
    const pages = await named('PgeProceso').boundingBox();
    check(Math.round(pages.x - client.x) === 16 && Math.round(pages.width) === 609, 'the page control at its place');
    check(await page.locator('[data-tab="TbsProgreso"]').count() === 0, 'no progress tab before a run');
    await textIs(named('LblNroReg'), 'Nro. Registros ( 0 )');
    await shot('1-before');

    // The date field's own key filter: a letter and a blank never reach the text.
    await typeDate(`1 5x/${two(month)}/${year}`);
    check((await field.inputValue()) === `15/${two(month)}/${year}`, 'letters and blanks are refused by the date field');
    // Leaving an empty field: the invalid date message, and the focus stays.
    await typeDate('');
    await leaveDate();
    await message('Formato de Fecha Invalido!!!');
    await answer();
    await until('the focus in the date field', async () => (await field.getAttribute('class')).includes('focused'));
    check(true, 'the focus stays in the empty date field');

    // A year without a goal: the option's second check refuses.
    await typeDate('15/06/2019');
    await leaveDate();
    await valueIs(field, '01/06/2019');
    await named('ChkEvalDes').click();
    await message('No existe meta para el proceso de insignias año 2019.\nPor favor verifique el programa ZEdMetas.');
    await answer();
    await checkedIs('0');
    check(await named('CmbSemestre').isHidden(), 'the option stays off with the period combo hidden');

    // The current month: typed, left, turned into its first day. While a date that can still be
    // whole is typed, no conversion error shows.
    const errorDisplay = named('error-display');
    const lastError = await errorDisplay.getAttribute('data-id');
    await typeDate(`15/${two(month)}/${year}`);
    check((await errorDisplay.getAttribute('data-id')) === lastError, 'typing a valid date shows no error on the way');
    await leaveDate();
    await valueIs(field, firstOfMonth);
    check(true, `leaving the date field makes it ${firstOfMonth}`);

    // The calendar button's own modal form, closed without a pick: the date stays.
    await named('ZsFecInic').click();
    const calendar = named('FrmZsFecha');
    await calendar.waitFor();
    check(/^\d\d\/\d\d\/\d{4}$/.test(await calendar.locator('[data-name="edtFecha"]').inputValue()),
      'the calendar opens as a modal dialog on a date');
    await shot('1b-calendar');
    await calendar.locator('[data-name="BitBtnCancelar"]').click();
    await calendar.waitFor({ state: 'detached' });
    check((await field.inputValue()) === firstOfMonth, 'a calendar closed without a pick leaves the date as it was');

    // The option on: one item per period, none chosen; the query refuses without a period.
    await named('ChkEvalDes').click();
    const combo = named('CmbSemestre');
    await combo.waitFor({ state: 'visible' });
    const items = await combo.locator('option:not([hidden])').allTextContents();
    check(items.length === 2 && items.every((t) => t.endsWith(' Periodo')), `two periods offered: ${items.join(', ')}`);
    check((await combo.locator('option:checked').textContent()) === 'Seleccione Periodo', 'no period chosen yet');
    await named('ZSDBQbe1').click();
    await message('Debe seleccionar un periodo.');
    await answer();
    const second = month >= 7;
    await combo.selectOption(second ? '1' : '0');
    await textIs(named('LblPeriodo'), second ? `Periodo del 01/Jul/${year} al 31/Dic/${year}`
      : `Periodo del 01/Ene/${year} al 30/Jun/${year}`);
    check(true, 'the period label shows the range of the period chosen');

    // The query: the count and the grid.
    await named('ZSDBQbe1').click();
    await until('the employees listed', async () =>
      /^Nro\. Registros \( [1-9]\d* \)$/.test(await named('LblNroReg').textContent()));
    const count = Number((await named('LblNroReg').textContent()).match(/\d+/)[0]);
    check(count > 0 && count <= EMPLOYEES, `the query lists ${count} employees`);
    check(Number(await named('DBGFrm').getAttribute('data-rows')) === count, 'the grid holds the same rows');
    check(await named('DBGFrm').locator('tbody tr').count() > 0, 'the grid shows rows');

    // The run: the start, and the information message while the worker already runs.
    const held = Math.floor(count / 3);
    gate.let(held);
    await named('BitBtnAcepta').click();
    await box.waitFor();
    await message('Podrá consultar el estado del proceso en la pestaña "Estadísticas del Proceso".\n' +
      'Una vez terminado el proceso se indicará la finalización del mismo.');
    check((await box.locator('.title').textContent()) === 'Liquidación Insignias', 'the run messages\' caption');
    await shot('2-during-information');
    await answer();
    const progressTab = page.locator('[data-tab="TbsProgreso"]');
    await progressTab.click();
    const gauge = named('GgePorProc');
    await gauge.waitFor({ state: 'visible' });
    await shot('3-during-progress-tab');

    // The program's own panel beside the window follows the run without any press.
    const progress = named('run-progress');
    await until(`the progress box at ${held} without a press`, async () =>
      (await progress.getAttribute('data-running')) === 'true' && Number(await progress.getAttribute('data-processed')) === held,
    60000);
    check(Number(await gauge.getAttribute('data-percent')) === 0, 'the module\'s gauge waits for "Actualizar"');
    check(Number(await progress.getAttribute('data-total')) === count, `the progress box counts to the ${count} employees listed`);
    check(await progress.locator('.position').textContent() === `${held} de ${count}`, 'the progress box shows its position');
    await shot('3b-run-progress');

    // "Actualizar" while the run waits at a third: the gauge shows it there.
    await until(`the run held at ${held} of ${count}`, () => registryProgress(database) === held, 60000);
    await named('BitBtnActualizar').click();
    const item = named('LblItemActual');
    await until(`the position "${held} de ${count}"`, async () => (await item.textContent()) === `${held} de ${count}`,
      60000);
    const during = Number(await gauge.getAttribute('data-percent'));
    const fill = await gauge.locator('.fill').evaluate((el) => getComputedStyle(el).backgroundColor);
    const position = await item.textContent();
    check(during > 0 && during <= 100, `the gauge shows the run at ${during}% (${position})`);
    check(position === `${held} de ${count}`, 'the position counts up to the employees listed');
    check(fill !== 'rgba(0, 0, 0, 0)' && fill !== 'rgb(255, 255, 255)', `the gauge is filled with its colour ${fill}`);
    check((await gauge.locator('.pct').textContent()) === `${during}%`, 'the gauge shows its percentage');
    if (!(await box.isVisible())) await shot('4-during-progress');

    // "Actualizar" pressed every 300 ms while the rest of the run goes in twenty steps: presses
    // that come while one still works do not pile up, so the closing message still comes (a
    // refresh takes 1.3 s).
    let presses = 0;
    let ended = 0;
    let given = held;
    const step = Math.ceil((count - held) / 20);
    while (!(await box.isVisible())) {
      if (given < count) {
        gate.let(Math.min(step, count - given));
        given += step;
        if (given >= count) gate.open();
      }
      if (!ended && runEnded(database)) ended = Date.now();
      await named('BitBtnActualizar').click({ timeout: 1000 }).then(() => presses++, () => {});
      await sleep(300);
      if (ended && Date.now() - ended > 90000) throw new Error('no closing message 90 s after the run ended');
    }
    if (!ended) ended = Date.now();
    console.log(`closing message ${Date.now() - ended} ms after the run ended, ${presses} presses of "Actualizar"`);
    check(presses > 0, 'the closing message comes while "Actualizar" is pressed every 300 ms');

    // The closing message once the worker has finished.
    await box.waitFor({ timeout: 90000 });
    const closing = await message();
    console.log(`closing message: ${closing.replace(/\n/g, ' | ')}`);
    check(/^Tiempo Total de Proceso: \d+D:\d+H:\d+M:\d+S\.?\n/.test(closing), 'the elapsed time of the run');
    check(closing.includes(`\nRegistros procesados: ${count} de ${count}\n`), 'all employees processed');
    check(closing.endsWith('\nProceso Terminado con Errores. Ver Detalle.'), 'the run ended with errors (the demo\'s faulty rows)');
    check((await box.getAttribute('data-icon')) === 'error', 'with the error icon');
    await shot('5-closing-message');
    await until('the progress box to show the end', async () => (await progress.getAttribute('data-running')) === 'false');
    check(await progress.locator('.position').textContent() === `${count} de ${count}`, 'the progress box ends at the total');
    await answer();
    await until('the error button enabled', () => named('BitBtnErrores').isEnabled());
    check(await progressTab.count() === 0, 'the progress tab is hidden again');
    await textIs(named('LblNroReg'), `Nro. Registros ( ${count} )`);

    // The error report, as PDF, shown in the page and served only with the token.
    await named('BitBtnErrores').click();
    const report = named('error-report');
    await report.waitFor();
    const viewer = report.locator('iframe');
    check((await viewer.getAttribute('src')).endsWith('#view=FitH'), 'the report opens at the dialog\'s width');
    check((await viewer.boundingBox()).width >= 800, 'the report dialog is wide enough to read');
    const href = await named('report-link').getAttribute('href');
    const pdf = await context.request.get(new URL(href, address).toString());
    const bytes = await pdf.body();
    check(pdf.status() === 200 && bytes.subarray(0, 5).toString() === '%PDF-', `the error report ${href} is a PDF`);
    check((await rawGet(port, href, {})) === 403, '403 for the report without the token');
    await page.waitForTimeout(500);
    await shot('6-after-error-report');
    await report.locator('button', { hasText: 'Cerrar' }).click();

    // The host's panel beside the window: the run just made, and its results as CSV.
    const panel = named('run-panel');
    const firstRow = panel.locator('tbody tr').first();
    await until('the run in the panel', async () => (await firstRow.getAttribute('data-state')) === 'con errores');
    const firstRun = await firstRow.getAttribute('data-run');
    check(true, `the panel lists run ${firstRun} "con errores"`);
    const csv = await context.request.get(new URL(await firstRow.locator('[data-name="results-link"]').getAttribute('href'),
      address).toString());
    const csvText = await csv.text();
    check(csv.status() === 200 && csvText.startsWith('codigo,nombre,periodo_inicio,periodo_fin,insignias,puntos,'),
      'its results download as CSV with a header');
    check(/attachment; filename="liquidacion-\d+\.csv"/.test(csv.headers()['content-disposition'] || ''),
      'as a file to save');
    check(csvText.split('\r\n').filter(Boolean).length > 1, 'with a row per liquidated employee');
    check(!(await named('stop-run').isVisible()), 'no "Detener" without a run');

    // A second run, held at a third and stopped with "Detener" after its confirmation.
    gate.close();
    await named('BitBtnAcepta').click();
    await message('Podrá consultar el estado del proceso en la pestaña "Estadísticas del Proceso".\n' +
      'Una vez terminado el proceso se indicará la finalización del mismo.');
    await answer();
    gate.let(held);
    await until(`the second run held at ${held}`, () => registryProgress(database) === held, 60000);
    await named('stop-run').waitFor({ state: 'visible' });
    let question = '';
    page.once('dialog', (dialog) => {
      question = dialog.message();
      dialog.accept();
    });
    await named('stop-run').click();
    await until('the confirmation asked', async () => question !== '');
    check(question.startsWith('¿Detener la liquidación después del empleado en curso?'), 'Detener asks first');
    await until('the stop taken by the server',
      () => sqlCount(database, "SELECT COUNT(*) FROM GN_RGPRO WHERE RES_RGPR = 'D';") === 1, 60000);
    await textIs(named('run-status'), 'Deteniendo la liquidación después del empleado en curso...');
    await shot('6b-stopping');
    gate.open();
    const stopped = await message();
    check(stopped.includes(`\nRegistros procesados: ${held} de ${count}\n`), `the run stopped at ${held} of ${count}`);
    check(stopped.endsWith('\nProceso Terminado con Errores. Ver Detalle.'), 'and closed as a run with errors');
    await answer();
    await until('the stopped run in the panel', async () => (await firstRow.getAttribute('data-state')) === 'detenida');
    check(Number(await firstRow.getAttribute('data-run')) > Number(firstRun), 'the newest row is the stopped run');
    check(sqlCount(database, "SELECT COUNT(*) FROM BP_HILIQ WHERE EST_EJEC = 'D' AND USU_DETE = 'demo' AND NUM_PROC = " +
      `${held};`) === 1, 'its history row says who stopped it and where');
    await shot('6c-stopped');

    // The option's two other checks, once the data lack what they look for.
    execFileSync('sqlite3', [database, `DELETE FROM ED_EVALU WHERE ANO_OMET = ${year};`]);
    if ((await named('ChkEvalDes').getAttribute('data-checked')) === '1') {
      await named('ChkEvalDes').click();
      await checkedIs('0');
    }
    await named('ChkEvalDes').click();
    await message(`No existe periodos establecidos para ejecutar el proceso de insignias año ${year}.\n` +
      'Por favor verifique la tabla ED_EVALU.');
    await answer();
    execFileSync('sqlite3', [database, 'DELETE FROM BP_OBARI;']);
    await named('ChkEvalDes').click();
    await message('No Existe objetivo de area para el proceso de Insignias.\nPor favor válide el programa ZBpObjar');
    await answer();
    check(await named('CmbSemestre').isHidden(), 'the period combo is hidden after a refused check');
    await shot('7-after');

    // A run started from the page and held at a third; its stop as the database shows it; the
    // program's end, or null when it does not come.
    const startHeldRun = async (which) => {
      gate.close();
      await named('BitBtnAcepta').click();
      await message();
      await answer();
      gate.let(held);
      await until(`the ${which} run held at ${held}`, () => registryProgress(database) === held, 60000);
    };
    const stopTaken = (which) => until(`the ${which} run asked to stop`,
      () => sqlCount(database, "SELECT COUNT(*) FROM GN_RGPRO WHERE RES_RGPR = 'D';") === 1, 60000);
    const endOf = (program) => Promise.race([program, new Promise((r) => setTimeout(() => r(null), 60000))]);

    // The window's close box during a run: it asks first; "Cancelar" keeps the page, and
    // accepting stops the run and ends the program once the run has ended.
    await startHeldRun('third');
    await named('stop-run').waitFor({ state: 'visible' });
    const closeBox = page.locator('.window .caption .close').first();
    let asked = '';
    page.once('dialog', (dialog) => {
      asked = dialog.message();
      dialog.dismiss();
    });
    await closeBox.click();
    await until('the question on closing', async () => asked !== '');
    check(asked.startsWith('Hay una liquidación en curso.'), 'closing during a run asks first');
    check(await named('stop-run').isVisible(), '"Cancelar" keeps the page and the run');
    page.once('dialog', (dialog) => dialog.accept());
    await closeBox.click();
    await stopTaken('third');
    gate.open();
    const end = await endOf(exited);
    check(end !== null && end.code === 0, 'the close box ends insignias ui with status 0 after the run');
    check(sqlCount(database, "SELECT COUNT(*) FROM BP_HILIQ WHERE EST_EJEC = 'D';") === 2, 'the run it closed on stopped');

    // Ctrl+C of insignias ui during a run: it says so, stops the run and ends once the run has.
    // The earlier session's registry row would answer for the new one.
    execFileSync('sqlite3', [database, 'DELETE FROM GN_RGPRO;']);
    const again = startUi(database, env);
    await page.goto((await again.url).url);
    await field.waitFor();
    await named('ZSDBQbe1').click();
    await until('the employees listed again', async () =>
      /^Nro\. Registros \( [1-9]\d* \)$/.test(await named('LblNroReg').textContent()));
    await startHeldRun('fourth');
    again.ui.kill('SIGINT');
    await stopTaken('fourth');
    await until('the stopping message', async () =>
      again.output().includes('Deteniendo la liquidación después del empleado en curso... Ctrl+C otra vez para salir sin esperar'));
    check(again.ui.exitCode === null, 'Ctrl+C waits for the run');
    gate.open();
    const interrupted = await endOf(again.exited);
    check(interrupted !== null && interrupted.code === 0, 'Ctrl+C ends insignias ui with status 0 after the run');
    check(sqlCount(database, "SELECT COUNT(*) FROM BP_HILIQ WHERE EST_EJEC = 'D';") === 3, 'the run Ctrl+C took stopped');
  } finally {
    gate.open();
    await browser.close();
  }
  return 0;
}

for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'])
  process.on(signal, () => {
    stopChildren();
    process.exit(1);
  });

const timer = setTimeout(() => {
  console.error(`browser test: no end after ${LIMIT_MS / 1000} s`);
  stopChildren();
  process.exit(1);
}, LIMIT_MS);

main()
  .then(async (status) => {
    clearTimeout(timer);
    await endChildren();
    process.exit(status);
  })
  .catch(async (error) => {
    clearTimeout(timer);
    console.error(error && error.stack ? error.stack : error);
    await endChildren();
    process.exit(1);
  });
