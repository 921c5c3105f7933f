// A minimal RFB (VNC) client for wayvnc's socket: enough of the protocol to send pointer and key
// events, which wayvnc replays through the compositor's virtual pointer and keyboard as input
// devices of its seat. The screen's contents are never asked for.
import { connect } from 'node:net';

const NO_AUTHENTICATION = 1;

export async function connectVnc(path) {
  const socket = connect(path);
  let buffer = Buffer.alloc(0);
  let wake = () => {};
  let failure = null;
  socket.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    wake();
  });
  socket.on('error', (error) => {
    failure = error;
    wake();
  });
  socket.on('close', () => {
    failure ??= new Error('the VNC server closed the connection');
    wake();
  });
  const read = async (count) => {
    while (buffer.length < count) {
      if (failure) throw failure;
      await new Promise((done) => (wake = done));
    }
    const bytes = buffer.subarray(0, count);
    buffer = buffer.subarray(count);
    return bytes;
  };

  const version = (await read(12)).toString('latin1');
  if (!version.startsWith('RFB 003.')) throw new Error(`not an RFB server: ${JSON.stringify(version)}`);
  socket.write('RFB 003.008\n');
  const types = [...(await read((await read(1))[0]))];
  if (!types.includes(NO_AUTHENTICATION)) throw new Error(`the VNC server asks for authentication (${types})`);
  socket.write(Buffer.from([NO_AUTHENTICATION]));
  if ((await read(4)).readUInt32BE(0) !== 0) throw new Error('the VNC server refused the session');
  socket.write(Buffer.from([1])); // shared
  const init = await read(24);
  await read(init.readUInt32BE(20)); // the desktop's name

  return {
    width: init.readUInt16BE(0),
    height: init.readUInt16BE(2),
    /** Moves the pointer to (x, y) of the output with the buttons of `mask` (1 = primary) down. */
    pointer(mask, x, y) {
      const message = Buffer.alloc(6);
      message[0] = 5;
      message[1] = mask;
      message.writeUInt16BE(x, 2);
      message.writeUInt16BE(y, 4);
      socket.write(message);
    },
    /** Presses (down) or releases a key by its X keysym. */
    key(down, keysym) {
      const message = Buffer.alloc(8);
      message[0] = 4;
      message[1] = down ? 1 : 0;
      message.writeUInt32BE(keysym, 4);
      socket.write(message);
    },
    close() {
      socket.end();
    },
  };
}
