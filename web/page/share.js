// The program and its input in the page's address, `#code=…&input=…`
// (base64url of UTF-8), so that a copied link opens the same program;
// `&run` asks for a run at once.
const encoder = new TextEncoder();
const decoder = new TextDecoder();

export function toBase64Url(text) {
  let binary = '';
  for (const byte of encoder.encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export function fromBase64Url(text) {
  const base64 = text.replace(/-/g, '+').replace(/_/g, '/');
  const binary = atob(base64 + '='.repeat((4 - (base64.length % 4)) % 4));
  return decoder.decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
}

// {code, input, run} from a hash; code and input null when absent or unreadable.
export function readHash(hash) {
  const fields = new URLSearchParams(hash.replace(/^#/, ''));
  const field = (name) => {
    if (!fields.has(name)) return null;
    try {
      return fromBase64Url(fields.get(name));
    } catch {
      return null;
    }
  };
  return { code: field('code'), input: field('input'), run: fields.has('run') };
}

export function hashOf(code, input) {
  let hash = `#code=${toBase64Url(code)}`;
  if (input) hash += `&input=${toBase64Url(input)}`;
  return hash;
}
