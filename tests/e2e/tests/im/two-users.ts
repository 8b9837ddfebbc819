// The stand most chat tests share: the program signed in as 陈嘉怡 (u1003) with her
// conversation list shown, and 林书瑶 (u1001) speaking the IM protocol beside it.
import { launchVelmora, makeProfile, type DevstackPorts, type Profile, type Session, type Velmora } from '../../src/index.js';
import { signInByPhone, waitForRoute } from '../page-steps.js';
import { rowSelector } from './chat-steps.js';
import { ImPeer } from './im-peer.js';

export const ME = 'u1003';
export const LIN = { conversationType: 1, targetId: 'u1001' };

export interface TwoUsers {
  peer: ImPeer;
  profile: Profile;
  app: Velmora;
}

/** Signs the program in as 陈嘉怡 and waits for her conversation list. */
export async function signInToMessages(session: Session): Promise<void> {
  await signInByPhone(session, '13800138003');
  await waitForRoute(session, '#/Main/Message');
  await session.waitFor(rowSelector(LIN), 30_000);
}

/** `prepare` gets the fresh profile before the program starts, e.g. to install a stand-in browser. */
export async function startTwoUsers(display: string, ports: DevstackPorts, prepare?: (profile: Profile) => void): Promise<TwoUsers> {
  const peer = await ImPeer.signIn(ports, '13800138001');
  const profile = makeProfile();
  let app: Velmora | undefined;
  try {
    prepare?.(profile);
    app = await launchVelmora({ display, profile });
    await signInToMessages(app.session);
    return { peer, profile, app };
  } catch (error) {
    await stopTwoUsers({ peer, profile, app });
    throw error;
  }
}

export async function stopTwoUsers(users: Partial<TwoUsers>): Promise<void> {
  await users.app?.close();
  users.peer?.close();
  users.profile?.remove();
}
