// What the types borrow from the host under Node: the streams of
// node:stream/web where @types/node declares them (Readable.toWeb gives
// those and Duplex.fromWeb takes them, whether or not the DOM lib is in use
// too), the lib's own elsewhere; and WebAssembly.Module where a lib declares
// it (the ES libs alone do not).
type HasNodeTypes = typeof globalThis extends { process: unknown } ? true : false;

export type HostTransformStream<I, O> = HasNodeTypes extends true
  ? // @ts-ignore: resolved only with @types/node installed, the one case this branch is taken
    import("node:stream/web").TransformStream<I, O>
  : TransformStream<I, O>;
export type HostWasmModule = typeof globalThis extends { WebAssembly: { Module: abstract new (...args: never[]) => infer M } }
  ? M
  : object;
