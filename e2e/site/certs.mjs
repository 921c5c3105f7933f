// The fixture site's TLS material: a private CA and a server certificate for 127.0.0.1 and
// localhost signed by it. Made once per state directory with openssl and reused afterwards, so
// every tier (vitest, ctest, browser, host) that shares the directory trusts the same CA.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, renameSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const FILES = ['ca.key', 'ca.pem', 'server.key', 'server.pem'];
const LOCK_STALE_MS = 60_000;

function complete(dir) {
  return FILES.every((name) => existsSync(join(dir, name)));
}

function openssl(args, cwd) {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

function generate(dir) {
  const work = join(dir, `.certs-${process.pid}-${Date.now()}`);
  mkdirSync(work, { recursive: true });
  try {
    openssl(['ecparam', '-name', 'prime256v1', '-genkey', '-noout', '-out', 'ca.key'], work);
    openssl(
      [
        'req', '-x509', '-new', '-key', 'ca.key', '-sha256', '-days', '3650',
        '-subj', '/CN=Inkvoyage fixture site CA',
        '-addext', 'basicConstraints=critical,CA:TRUE',
        '-addext', 'keyUsage=critical,keyCertSign,cRLSign',
        '-out', 'ca.pem',
      ],
      work,
    );
    openssl(['ecparam', '-name', 'prime256v1', '-genkey', '-noout', '-out', 'server.key'], work);
    openssl(['req', '-new', '-key', 'server.key', '-subj', '/CN=127.0.0.1', '-out', 'server.csr'], work);
    writeFileSync(
      join(work, 'server.ext'),
      [
        'basicConstraints=critical,CA:FALSE',
        'keyUsage=critical,digitalSignature,keyEncipherment',
        'extendedKeyUsage=serverAuth',
        'subjectAltName=IP:127.0.0.1,DNS:localhost',
        '',
      ].join('\n'),
    );
    openssl(
      [
        'x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
        '-sha256', '-days', '825', '-extfile', 'server.ext', '-out', 'server.pem',
      ],
      work,
    );
    // server.pem last: a directory is complete only once all four are in place.
    for (const name of FILES) renameSync(join(work, name), join(dir, name));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

function sleep(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

/**
 * Makes sure DIR holds ca.pem, ca.key, server.pem and server.key; generates the missing set.
 * Several processes may start at once on one directory: a lock directory lets one of them
 * generate while the others wait for it.
 */
export function ensureCertificates(dir) {
  mkdirSync(dir, { recursive: true });
  if (complete(dir)) return paths(dir);
  const lock = join(dir, '.certs.lock');
  const deadline = Date.now() + LOCK_STALE_MS;
  for (;;) {
    try {
      mkdirSync(lock);
      break;
    } catch (error) {
      if (error.code !== 'EEXIST') throw error;
      if (complete(dir)) return paths(dir);
      let age = 0;
      try {
        age = Date.now() - statSync(lock).mtimeMs;
      } catch {
        continue;
      }
      if (age > LOCK_STALE_MS || Date.now() > deadline) rmSync(lock, { recursive: true, force: true });
      else sleep(50);
    }
  }
  try {
    if (!complete(dir)) generate(dir);
  } finally {
    rmSync(lock, { recursive: true, force: true });
  }
  return paths(dir);
}

function paths(dir) {
  return {
    caFile: join(dir, 'ca.pem'),
    caKeyFile: join(dir, 'ca.key'),
    certFile: join(dir, 'server.pem'),
    keyFile: join(dir, 'server.key'),
  };
}

/**
 * The base64 SHA-256 of a certificate's public key: chromium's --ignore-certificate-errors-spki-list
 * then accepts that one key only.
 */
export function spkiHash(certFile) {
  const pubkey = execFileSync('openssl', ['x509', '-in', certFile, '-pubkey', '-noout']);
  const der = execFileSync('openssl', ['pkey', '-pubin', '-outform', 'der'], { input: pubkey });
  return execFileSync('openssl', ['dgst', '-sha256', '-binary'], { input: der }).toString('base64');
}
