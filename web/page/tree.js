// The tree view: `korvel tree --json` drawn as a tree of buttons, each node
// labelled with its kind and its name or value, and its parts under it in
// the order of the text listing, each under its role where it has one.
// Clicking a node selects its text in the source; moving in the source
// selects the innermost node there.
// Parts that are a node's contents rather than a role of its own.
const contents = ['declarations', 'statements', 'body'];

// The listing, its values kept as text: JavaScript's numbers hold no 64-bit integer.
export function parseTree(json) {
  return json.trim() ? JSON.parse(json.replace(/"value":(-?\d+)/g, '"value":"$1"')) : null;
}

// Draws `program` into `container`; `offsetOf(line, column)` places a
// position in the editor. Returns a function that selects the innermost
// node at an offset.
export function drawTree(container, program, offsetOf, onSelect) {
  container.textContent = '';
  const drawn = [];
  const draw = (node, role, into) => {
    const item = document.createElement('li');
    item.setAttribute('role', 'treeitem');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'tree-node';
    if (role) {
      const r = document.createElement('span');
      r.className = 'tree-role';
      r.textContent = `${role}: `;
      button.append(r);
    }
    const kind = document.createElement('span');
    kind.className = 'tree-kind';
    kind.textContent = node.kind;
    button.append(kind);
    const label = node.name ?? node.value;
    if (label !== undefined) {
      const l = document.createElement('span');
      l.className = 'tree-label';
      l.textContent = ` ${label}`;
      button.append(l);
    }
    item.append(button);
    if (node.line) {
      button.title = `${node.line}:${node.column}`;
      let from = offsetOf(node.line, node.column);
      if (node.nameLine) from = Math.min(from, offsetOf(node.nameLine, node.nameColumn));
      const entry = { from, to: offsetOf(node.endLine, node.endColumn), button };
      drawn.push(entry);
      button.addEventListener('click', () => onSelect(entry.from, entry.to));
    }
    const parts = document.createElement('ul');
    parts.setAttribute('role', 'group');
    for (const [key, part] of Object.entries(node)) {
      if (Array.isArray(part)) for (const p of part) draw(p, null, parts);
      else if (part && typeof part === 'object') draw(part, contents.includes(key) ? null : key, parts);
    }
    if (parts.childElementCount) item.append(parts);
    into.append(item);
  };
  const list = document.createElement('ul');
  list.setAttribute('role', 'tree');
  list.setAttribute('aria-label', 'syntax tree');
  if (program) draw(program, null, list);
  container.append(list);

  let selected = null;
  return (offset) => {
    let best = null;
    for (const entry of drawn)
      if (entry.from <= offset && offset <= entry.to && (!best || entry.to - entry.from <= best.to - best.from)) best = entry;
    if (selected) selected.button.classList.remove('selected');
    selected = best;
    if (best) {
      best.button.classList.add('selected');
      if (!container.hidden) best.button.scrollIntoView({ block: 'nearest' });
    }
  };
}
