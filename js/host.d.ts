// What the types borrow from the host: its web streams and its compiled
// WebAssembly module, from whichever of the libs in use declares them. A
// stream is typed as both Node's (node:stream/web, where @types/node is in
// use: Readable.toWeb gives those and Duplex.fromWeb takes them) and the
// lib's own (the DOM's pipeThrough takes those), so that a project with
// both, as many have, passes it to either; where one is missing its part is
// unknown, which takes nothing away.
type NodeTransformStream<I, O> = typeof globalThis extends { process: unknown }
  ? // @ts-ignore: resolved only with @types/node installed, the one case this branch is taken
    import("node:stream/web").TransformStream<I, O>
  : unknown;
type LibTransformStream<I, O> = typeof globalThis extends { TransformStream: unknown }
  ? // @ts-ignore: declared only where a lib has web streams, the one case this branch is taken
    TransformStream<I, O>
  : unknown;

export type HostTransformStream<I, O> = NodeTransformStream<I, O> & LibTransformStream<I, O>;
export type HostWasmModule = typeof globalThis extends { WebAssembly: { Module: abstract new (...args: never[]) => infer M } }
  ? M
  : object;
