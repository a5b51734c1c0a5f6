// What the types borrow from the host: its web streams and its compiled
// WebAssembly module, as the lib in use declares them (the DOM's in a
// browser build).
export type HostTransformStream<I, O> = TransformStream<I, O>;
export type HostWasmModule = WebAssembly.Module;
