// The tree view: `korvel tree`'s listing (KIND LINE:COL [NAME or VALUE],
// two spaces a level) drawn as a tree of buttons. A node covers the
// source from its first place to the end of the last token in it; clicking
// a node selects that text, and moving in the source selects the innermost
// node there.

// The listing as nodes {kind, label, line, column, children, depth}.
export function parseTree(listing) {
  const root = { children: [], depth: -1 };
  const stack = [root];
  for (const text of listing.split('\n')) {
    const m = /^( *)(\S+) (\d+):(\d+)(?: (.*))?$/.exec(text);
    if (!m) continue;
    const depth = m[1].length / 2;
    const node = { kind: m[2], label: m[5] ?? '', line: +m[3], column: +m[4], children: [], depth };
    while (stack.length > 1 && stack[stack.length - 1].depth >= depth) stack.pop();
    stack[stack.length - 1].children.push(node);
    stack.push(node);
  }
  return root.children;
}

// The tokens listing (LINE:COL KIND TEXT) as {line, column, text}.
export function parseTokens(listing) {
  const tokens = [];
  for (const text of listing.split('\n')) {
    const m = /^(\d+):(\d+) (\S+) (.*)$/.exec(text);
    if (m) tokens.push({ line: +m[1], column: +m[2], kind: m[3], text: m[4] });
  }
  return tokens;
}

// Draws `nodes` into `container`; `offsetOf(line, column)` places a
// position in the editor, `tokens` give where each node's text ends.
// Returns a function that selects the innermost node at an offset.
export function drawTree(container, nodes, tokens, offsetOf, onSelect) {
  container.textContent = '';
  const tokenEnd = new Map(tokens.map((t) => [`${t.line}:${t.column}`, offsetOf(t.line, t.column) + t.text.length]));
  const drawn = [];
  const draw = (node, into) => {
    const item = document.createElement('li');
    item.setAttribute('role', 'treeitem');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'tree-node';
    button.innerHTML = '';
    const kind = document.createElement('span');
    kind.className = 'tree-kind';
    kind.textContent = node.kind;
    button.append(kind);
    if (node.label) {
      const label = document.createElement('span');
      label.className = 'tree-label';
      label.textContent = ` ${node.label}`;
      button.append(label);
    }
    button.title = `${node.line}:${node.column}`;
    item.append(button);
    const from = offsetOf(node.line, node.column);
    let to = tokenEnd.get(`${node.line}:${node.column}`) ?? from + 1;
    let start = from;
    if (node.children.length) {
      const list = document.createElement('ul');
      list.setAttribute('role', 'group');
      for (const child of node.children) {
        const range = draw(child, list);
        start = Math.min(start, range.from);
        to = Math.max(to, range.to);
      }
      item.append(list);
    }
    const entry = { from: start, to, button, node };
    drawn.push(entry);
    button.addEventListener('click', () => onSelect(entry.from, entry.to));
    into.append(item);
    return entry;
  };
  const list = document.createElement('ul');
  list.setAttribute('role', 'tree');
  list.setAttribute('aria-label', 'syntax tree');
  for (const node of nodes) draw(node, list);
  container.append(list);

  let selected = null;
  return (offset) => {
    let best = null;
    for (const entry of drawn)
      if (entry.from <= offset && offset <= entry.to && (!best || entry.to - entry.from <= best.to - best.from))
        best = entry;
    if (selected) selected.button.classList.remove('selected');
    selected = best;
    if (best) {
      best.button.classList.add('selected');
      best.button.scrollIntoView({ block: 'nearest' });
    }
  };
}
