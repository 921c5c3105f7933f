// Listening sockets that only count who connects: stand-ins for the machines and ports a hostile
// site would like the app to reach. Any connection at all is a request that left the site.
import { createServer } from 'node:net';

/** A listener that only counts connections; `port` null when the address cannot be bound here. */
export async function countingListener(host, port = 0) {
  const counted = { host, port, connections: 0, unavailable: null };
  const server = createServer((socket) => {
    counted.connections += 1;
    socket.destroy();
  });
  try {
    await new Promise((done, fail) => {
      server.once('error', fail);
      server.listen({ host, port, exclusive: true }, done);
    });
    counted.port = server.address().port;
  } catch (error) {
    counted.unavailable = error.code ?? String(error);
    counted.port = null;
  }
  counted.close = () => new Promise((done) => (counted.port === null ? done() : server.close(() => done())));
  return counted;
}
