// A loopback TCP forwarder a test can stop and start again, to take a service away from the
// program under test and bring it back while the service itself keeps running.
import net from 'node:net';

export interface TcpForwarder {
  /** Stops listening and cuts every forwarded connection. */
  stop(): Promise<void>;
}

export function startForwarder(listenPort: number, targetPort: number): Promise<TcpForwarder> {
  const open = new Set<net.Socket>();
  const server = net.createServer((client) => {
    const upstream = net.connect(targetPort, '127.0.0.1');
    for (const socket of [client, upstream]) {
      open.add(socket);
      socket.once('close', () => open.delete(socket));
      socket.on('error', () => {
        client.destroy();
        upstream.destroy();
      });
    }
    client.pipe(upstream);
    upstream.pipe(client);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(listenPort, '127.0.0.1', () =>
      resolve({
        stop: () =>
          new Promise<void>((done) => {
            for (const socket of open) socket.destroy();
            server.close(() => done());
          }),
      }),
    );
  });
}
