// The machine's stack as a column of frames, the innermost on top: each
// with its procedure's name, its words (static link, dynamic link, return
// address, then the variables by name and value), the value that changed
// since the last stop marked; the links drawn as arrows to the frames they
// point to, static links on the right, dynamic links on the left.
const svgNS = 'http://www.w3.org/2000/svg';

export function drawStack(container, state, previous) {
  container.textContent = '';
  const before = new Map();
  for (const frame of previous?.frames ?? [])
    for (const v of frame.variables) before.set(`${frame.base}:${v.address}`, v.value);
  const byBase = new Map(state.frames.map((f) => [f.base, f]));
  const nameOf = (frame) => frame.procedure || 'program';
  const cards = new Map();
  const rows = new Map();  // `${base}:static` and `${base}:dynamic`: the link's row

  state.frames.forEach((frame, index) => {
    const card = document.createElement('section');
    card.className = `frame${index === 0 ? ' current' : ''}`;
    card.dataset.procedure = nameOf(frame);
    card.dataset.base = String(frame.base);
    card.dataset.staticLink = String(frame.staticLink);
    card.dataset.dynamicLink = String(frame.dynamicLink);
    card.setAttribute('aria-label', `frame of ${nameOf(frame)} at word ${frame.base}`);
    const title = document.createElement('h3');
    title.textContent = `${nameOf(frame)}  (frame at ${frame.base}${frame.line ? `, line ${frame.line}` : ''})`;
    card.append(title);
    const table = document.createElement('table');
    const row = (name, value, className) => {
      const tr = document.createElement('tr');
      if (className) tr.className = className;
      const a = document.createElement('td');
      a.textContent = name;
      const b = document.createElement('td');
      b.className = 'value';
      b.textContent = value;
      tr.append(a, b);
      table.append(tr);
      return tr;
    };
    const target = (base) => (base === 0 ? 'none' : `→ ${byBase.has(base) ? nameOf(byBase.get(base)) : '?'} (${base})`);
    rows.set(`${frame.base}:static`, row('static link', target(frame.staticLink), 'link static'));
    rows.set(`${frame.base}:dynamic`, row('dynamic link', target(frame.dynamicLink), 'link dynamic'));
    row('return address', frame.dynamicLink === 0 ? 'end' : String(frame.returnAddress), 'link');
    for (const v of frame.variables) {
      const key = `${frame.base}:${v.address}`;
      const changed = before.has(key) && before.get(key) !== v.value;
      const tr = row(v.name, v.value, changed ? 'variable changed' : 'variable');
      tr.dataset.name = v.name;
      if (changed) tr.title = `was ${before.get(key)}`;
    }
    card.append(table);
    container.append(card);
    cards.set(frame.base, card);
  });

  // The arrows, once the column is laid out.
  const svg = document.createElementNS(svgNS, 'svg');
  svg.setAttribute('aria-hidden', 'true');
  const defs = document.createElementNS(svgNS, 'defs');
  for (const kind of ['static', 'dynamic']) {
    const marker = document.createElementNS(svgNS, 'marker');
    marker.setAttribute('id', `arrow-${kind}`);
    marker.setAttribute('viewBox', '0 0 10 10');
    marker.setAttribute('refX', '9');
    marker.setAttribute('refY', '5');
    marker.setAttribute('markerWidth', '7');
    marker.setAttribute('markerHeight', '7');
    marker.setAttribute('orient', 'auto');
    const tip = document.createElementNS(svgNS, 'path');
    tip.setAttribute('d', 'M0,0 L10,5 L0,10 z');
    tip.setAttribute('class', `arrow-${kind}`);
    marker.append(tip);
    defs.append(marker);
  }
  svg.append(defs);
  container.prepend(svg);
  const box = container.getBoundingClientRect();
  let lane = 0;
  for (const frame of state.frames) {
    for (const kind of ['static', 'dynamic']) {
      const to = kind === 'static' ? frame.staticLink : frame.dynamicLink;
      if (!cards.has(to)) continue;
      const from = rows.get(`${frame.base}:${kind}`).getBoundingClientRect();
      const card = cards.get(to).getBoundingClientRect();
      const y1 = from.top + from.height / 2 - box.top;
      const y2 = card.top + 12 - box.top;
      const right = kind === 'static';
      const x = right ? from.right - box.left : from.left - box.left;
      const bend = (right ? 1 : -1) * (14 + 7 * (lane++ % 4));
      const path = document.createElementNS(svgNS, 'path');
      path.setAttribute('d', `M${x},${y1} C${x + bend},${y1} ${x + bend},${y2} ${x},${y2}`);
      path.setAttribute('class', `arrow ${kind}`);
      path.setAttribute('marker-end', `url(#arrow-${kind})`);
      path.dataset.from = String(frame.base);
      path.dataset.to = String(to);
      svg.append(path);
    }
  }
}
