// The second user of the chat tests: signs in on the business server like the phone app and
// talks to the IM service over the wire protocol (docs/im-protocol.md).
import { waitUntil } from '../../src/index.js';
import { MiniWebSocket } from './mini-websocket.js';

export const APP_KEY = process.env.VELMORA_IM_APP_KEY ?? 'velmoradev001';
const DEMO_PASSWORD = 'velmora-demo';

export interface WireMessage {
  messageUId: string;
  messageId: number;
  conversationType: number;
  targetId: string;
  senderUserId: string;
  messageType: string;
  content: Record<string, unknown>;
  isRecalled: boolean;
}

export interface WireEvent {
  seq: number;
  type: string;
  message?: WireMessage;
}

export interface Target {
  conversationType: number;
  targetId: string;
}

export class ImPeer {
  readonly events: WireEvent[] = [];
  private nextId = 1;
  private nextClientId = 1;
  private readonly pending = new Map<number, { resolve(v: unknown): void; reject(e: Error): void }>();

  private constructor(
    private readonly socket: MiniWebSocket,
    readonly userId: string,
    readonly cookie: string,
  ) {}

  /** Signs in by phone on the business server, then connects to the IM service. */
  static async signIn(ports: { business: number; im: number }, phone: string): Promise<ImPeer> {
    const response = await fetch(`http://127.0.0.1:${ports.business}/user/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ region: '86', phone, password: DEMO_PASSWORD }),
    });
    const envelope = (await response.json()) as { code: number; result?: { id: string; token: string } };
    if (envelope.code !== 200 || !envelope.result) throw new Error(`sign-in of ${phone} failed: ${JSON.stringify(envelope)}`);
    const cookie = (response.headers.get('set-cookie') ?? '').split(';')[0];
    const socket = await MiniWebSocket.open('127.0.0.1', ports.im);
    const peer = new ImPeer(socket, envelope.result.id, cookie);
    socket.onText = (text) => peer.receive(text);
    await peer.request('connect', { appKey: APP_KEY, token: envelope.result.token, clientInfo: 'e2e-peer' });
    return peer;
  }

  request<T = Record<string, unknown>>(op: string, args: Record<string, unknown> = {}): Promise<T> {
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      this.pending.set(id, { resolve: (v) => resolve(v as T), reject });
      this.socket.send(JSON.stringify({ id, op, args }));
    });
  }

  async sendText(target: Target, text: string): Promise<WireMessage> {
    const { message } = await this.request<{ message: WireMessage }>('sendMessage', {
      ...target,
      messageType: 'RC:TxtMsg',
      content: { content: text },
      clientId: `e2e-${this.userId}-${Date.now()}-${this.nextClientId++}`,
    });
    return message;
  }

  /** Waits for a pushed event that matches. */
  async waitForEvent(what: string, matches: (event: WireEvent) => boolean): Promise<WireEvent> {
    let found: WireEvent | undefined;
    await waitUntil(async () => {
      found = this.events.find(matches);
      return found !== undefined;
    }, what);
    return found as WireEvent;
  }

  /** Calls the business server with this user's session. */
  async business(method: 'GET' | 'POST', path: string, port: number, body?: unknown): Promise<{ code: number; result?: unknown }> {
    const response = await fetch(`http://127.0.0.1:${port}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json', Cookie: this.cookie },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return (await response.json()) as { code: number; result?: unknown };
  }

  close(): void {
    this.socket.close();
  }

  private receive(text: string): void {
    const frame = JSON.parse(text) as { id?: number; ok?: boolean; result?: unknown; error?: { message?: string }; push?: string; event?: WireEvent };
    if (typeof frame.id === 'number') {
      const request = this.pending.get(frame.id);
      this.pending.delete(frame.id);
      if (frame.ok) request?.resolve(frame.result);
      else request?.reject(new Error(`IM error: ${JSON.stringify(frame.error)}`));
    } else if (frame.push === 'event' && frame.event) {
      this.events.push(frame.event);
    }
  }
}
