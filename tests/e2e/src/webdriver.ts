// A small W3C WebDriver client over fetch, enough to drive velmora through WebKitWebDriver.

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(`${code}: ${message}`);
  }
}

interface WireReply {
  value: unknown;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

async function send(url: string, method: string, body?: unknown): Promise<unknown> {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? undefined : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = (await response.json()) as WireReply;
  const value = reply.value;
  if (!response.ok) {
    const code = isRecord(value) && typeof value.error === 'string' ? value.error : 'error';
    const message = isRecord(value) && typeof value.message === 'string' ? value.message : '';
    throw new WebDriverError(code, message);
  }
  return value;
}

/** One element found on the page. */
export class Element {
  constructor(
    private readonly session: Session,
    readonly id: string,
  ) {}

  click(): Promise<unknown> {
    return this.session.command('POST', `/element/${this.id}/click`, {});
  }

  /** Types `text` into the element (keys as the user would press them). */
  type(text: string): Promise<unknown> {
    return this.session.command('POST', `/element/${this.id}/value`, { text });
  }

  async text(): Promise<string> {
    return String(await this.session.command('GET', `/element/${this.id}/text`));
  }
}

/** A WebDriver session: the one velmora window. */
export class Session {
  constructor(
    private readonly driverUrl: string,
    readonly id: string,
  ) {}

  static async create(driverUrl: string, capabilities: Record<string, unknown>): Promise<Session> {
    const value = await send(`${driverUrl}/session`, 'POST', {
      capabilities: { alwaysMatch: capabilities },
    });
    if (!isRecord(value) || typeof value.sessionId !== 'string') {
      throw new WebDriverError('session not created', JSON.stringify(value));
    }
    return new Session(driverUrl, value.sessionId);
  }

  command(method: string, path: string, body?: unknown): Promise<unknown> {
    return send(`${this.driverUrl}/session/${this.id}${path}`, method, body);
  }

  /** Runs `script` as a function body in the page; `return` gives the result. */
  execute<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.command('POST', '/execute/sync', { script, args }) as Promise<T>;
  }

  /** Like execute, but the script reports its result by calling `arguments[arguments.length - 1]`. */
  executeAsync<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.command('POST', '/execute/async', { script, args }) as Promise<T>;
  }

  async title(): Promise<string> {
    return String(await this.command('GET', '/title'));
  }

  async url(): Promise<string> {
    return String(await this.command('GET', '/url'));
  }

  /** Moves the page's router by setting location.hash (the window never leaves the origin). */
  async navigateToRoute(route: string): Promise<void> {
    await this.execute('location.hash = arguments[0];', route);
  }

  async find(selector: string): Promise<Element> {
    const value = await this.command('POST', '/element', { using: 'css selector', value: selector });
    if (!isRecord(value) || typeof value[ELEMENT_KEY] !== 'string') {
      throw new WebDriverError('no such element', selector);
    }
    return new Element(this, value[ELEMENT_KEY]);
  }

  /** Polls until `selector` matches, for at most `timeoutMs`. */
  async waitFor(selector: string, timeoutMs = 10_000): Promise<Element> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        return await this.find(selector);
      } catch (error) {
        if (!(error instanceof WebDriverError) || Date.now() > deadline) throw error;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  }

  async setScriptTimeout(ms: number): Promise<void> {
    await this.command('POST', '/timeouts', { script: ms });
  }

  /** Ends the session; WebKitWebDriver closes the window and velmora exits. */
  async delete(): Promise<void> {
    await send(`${this.driverUrl}/session/${this.id}`, 'DELETE');
  }
}
