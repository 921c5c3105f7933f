// A plain CONNECT proxy for the tests, as a desktop's https_proxy would name: it opens a tunnel to
// whatever address a client asks for and logs each tunnel's target, or refuses them all with 403.
// Plain Node, no npm packages.
//
//   node e2e/site/connect-proxy.mjs [--port N] [--log FILE] [--refuse]   # prints "ready PORT"
import { appendFileSync } from 'node:fs';
import net from 'node:net';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const HEAD_LIMIT = 16 * 1024;

function answer(socket, status) {
  socket.end(`HTTP/1.1 ${status}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`);
}

/**
 * Starts the proxy on 127.0.0.1. `tunnels()` lists the targets asked for ("host:port"), oldest
 * first; with `logFile` each is also appended there, one a line.
 * @param {{port?: number, refuse?: boolean, logFile?: string}} options
 */
export function startConnectProxy({ port = 0, refuse = false, logFile } = {}) {
  const targets = [];
  const sockets = new Set();
  const track = (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('error', () => {});
  };

  const server = net.createServer((client) => {
    track(client);
    let head = Buffer.alloc(0);
    const onData = (chunk) => {
      head = Buffer.concat([head, chunk]);
      const end = head.indexOf('\r\n\r\n');
      if (end < 0) {
        if (head.length > HEAD_LIMIT) client.destroy();
        return;
      }
      client.off('data', onData);
      client.pause();
      const requestLine = head.subarray(0, end).toString('latin1').split('\r\n')[0];
      const early = head.subarray(end + 4);
      const match = /^CONNECT (\S+) HTTP\/1\.[01]$/.exec(requestLine);
      if (!match) return answer(client, '405 Method Not Allowed');
      const target = match[1];
      targets.push(target);
      if (logFile) appendFileSync(logFile, `${target}\n`);
      if (refuse) return answer(client, '403 Forbidden');
      const colon = target.lastIndexOf(':');
      const host = target.slice(0, colon).replace(/^\[(.*)\]$/, '$1');
      const targetPort = Number(target.slice(colon + 1));
      if (colon < 1 || !Number.isInteger(targetPort) || targetPort < 1 || targetPort > 65535) {
        return answer(client, '400 Bad Request');
      }
      const upstream = net.connect(targetPort, host);
      track(upstream);
      upstream.once('connect', () => {
        client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
        if (early.length > 0) upstream.write(early);
        client.pipe(upstream);
        upstream.pipe(client);
        client.resume();
      });
      upstream.once('error', () => {
        if (upstream.connecting || !upstream.remoteAddress) answer(client, '502 Bad Gateway');
        else client.destroy();
      });
      client.once('close', () => upstream.destroy());
      upstream.once('close', () => client.destroy());
    };
    client.on('data', onData);
  });

  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      const bound = server.address().port;
      done({
        port: bound,
        url: `http://127.0.0.1:${bound}`,
        tunnels: () => [...targets],
        clear: () => {
          targets.length = 0;
        },
        close: () =>
          new Promise((closed) => {
            for (const socket of sockets) socket.destroy();
            server.close(() => closed());
          }),
      });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const value = (name) => {
    const at = args.indexOf(name);
    return at >= 0 ? args[at + 1] : undefined;
  };
  const proxy = await startConnectProxy({
    port: Number(value('--port') ?? 0),
    refuse: args.includes('--refuse'),
    logFile: value('--log'),
  });
  console.log(`ready ${proxy.port}`);
  const stop = () => proxy.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}
