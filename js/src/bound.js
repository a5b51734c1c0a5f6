// The module the entry point bound, once, for the operations to use.
let bound = null;

export function useCiphora(ciphora) {
  bound = ciphora;
}

export function boundCiphora() {
  return bound;
}
