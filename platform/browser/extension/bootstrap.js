// The script every document gets before its own scripts run. It receives the
// native functions of the extension and builds window.external, object
// element binding and the load snapshot on them. Access, Status, Tag and Name
// are the codes of bridge_codes.def, given to it by the module.
(function (native) {
  'use strict';
  const proxyHandle = new WeakMap();
  const byHandle = new Map();
  const released = new FinalizationRegistry(h => native.release(h));
  const elementRemote = new WeakMap();
  const elementsOf = new Map();

  // What travels to the module: an object of the program as its handle, and
  // text well formed (the engine's conversion would end it at a lone surrogate).
  function marker(v) {
    if (typeof v === 'string') return v.isWellFormed() ? v : v.toWellFormed();
    if (v !== null && (typeof v === 'object' || typeof v === 'function')) {
      if (proxyHandle.has(v)) return { [Name.handleKey]: proxyHandle.get(v) };
      const r = elementRemote.get(v);
      if (r) return { [Name.handleKey]: proxyHandle.get(r) };
    }
    return v;
  }
  function wrap(h) {
    const known = byHandle.get(h);
    const alive = known && known.deref();
    if (alive) {
      native.release(h);
      return alive;
    }
    // A member found to be a method keeps one function, so later calls skip the read.
    const methods = new Map();
    const p = new Proxy(Object.create(null), {
      get(t, name) {
        if (typeof name !== 'string' || name === 'then') return undefined;
        const known = methods.get(name);
        if (known) return known;
        const r = native.invoke(h, name, Access.get);
        if (Array.isArray(r) && r[0] === Status.method) {
          const m = method(h, name, r[1]);
          methods.set(name, m);
          return m;
        }
        // What the object lacks but every script object has (toString …) stays usable.
        if (Array.isArray(r) && r[0] === Status.missing) {
          if (name in Object.prototype) return Object.prototype[name];
          throw new Error(r[1]);
        }
        return result(r);
      },
      set(t, name, v) {
        if (typeof name !== 'string') return false;
        result(native.invoke(h, name, Access.put, marker(v)));
        return true;
      },
      has(t, name) { return typeof name === 'string'; },
    });
    proxyHandle.set(p, h);
    byHandle.set(h, new WeakRef(p));
    released.register(p, h);
    return p;
  }
  // Calls with no argument or one go by the member's id, through functions
  // of fixed parameters: what costs most per call is the values the engine
  // wraps for the module, and a text travels unwrapped.
  function method(h, name, id) {
    return function () {
      const n = arguments.length;
      if (n === 0) return fromText(native.call0(h, id));
      if (n === 1) {
        const a = marker(arguments[0]);
        return fromText(typeof a === 'string' ? native.callText(h, id, a) : native.call1(h, id, a));
      }
      return result(native.invoke(h, name, Access.call, ...Array.prototype.map.call(arguments, marker)));
    };
  }
  // A plain value comes as itself; anything else as [status, value].
  function result(r) {
    if (!Array.isArray(r)) return r;
    if (r[0] === Status.value) return r[1];
    if (r[0] === Status.object) return wrap(r[1]);
    throw new Error(r[1]);
  }

  // An answer in text: its first character says what the rest is.
  function fromText(t) {
    const rest = t.slice(1);
    switch (t[0]) {
      case Tag.text: return rest;
      case Tag.number: return Number(rest);
      case Tag.yes: return true;
      case Tag.no: return false;
      case Tag.null: return null;
      case Tag.object: return wrap(Number(rest));
      case Tag.error: throw new Error(rest);
      default: return undefined;
    }
  }

  let external;
  let externalAsked = false;
  Object.defineProperty(window, 'external', {
    configurable: true,
    enumerable: false,
    get() {
      if (!externalAsked) {
        externalAsked = true;
        const r = native.root();
        external = r[0] === Status.object ? wrap(r[1]) : undefined;
      }
      return external;
    },
  });

  // Object elements with a class id are bound to their class the first time
  // script touches a member the element itself does not have.
  const classOf = el => {
    const m = /^\s*clsid:\s*\{?([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})\}?\s*$/
        .exec(el.getAttribute('classid') || '');
    return m ? m[1] : null;
  };
  function bind(el) {
    if (elementRemote.has(el)) return elementRemote.get(el);
    const id = classOf(el);
    let remote = null;
    if (id && native.hosting) {
      const params = [];
      for (const p of el.children)
        if (p.tagName === 'PARAM') params.push([p.getAttribute('name') || '', p.getAttribute('value') || '']);
      const r = native.create(id, params);
      if (r[0] === Status.object) {
        remote = wrap(r[1]);
        const h = proxyHandle.get(remote);
        if (!elementsOf.has(h)) elementsOf.set(h, []);
        elementsOf.get(h).push(new WeakRef(el));
      }
    }
    elementRemote.set(el, remote);
    if (remote) render(el, remote);
    return remote;
  }
  // An object that draws itself in the page names its drawing script as the
  // property BridgeRenderer: a function body of (element, object).
  function render(el, remote) {
    const r = native.invoke(proxyHandle.get(remote), 'BridgeRenderer', Access.get);
    if (typeof r !== 'string' || !r) return;
    try {
      (new Function('element', 'object', r))(el, remote);
    } catch (e) {
      setTimeout(() => { throw e; });
    }
  }
  // Every object element is created once its document is parsed, touched or
  // not, as a control would be; its events (OnCreated …) then reach the page.
  document.addEventListener('DOMContentLoaded', function () {
    for (const el of Array.from(document.getElementsByTagName('object')))
      if (classOf(el)) bind(el);
  });
  const objectProto = HTMLObjectElement.prototype;
  const base = Object.getPrototypeOf(objectProto);
  const isObject = v => v instanceof HTMLObjectElement;
  Object.setPrototypeOf(objectProto, new Proxy(base, {
    get(t, name, receiver) {
      if (typeof name === 'string' && !(name in t) && isObject(receiver)) {
        const r = bind(receiver);
        if (r) return r[name];
      }
      return Reflect.get(t, name, receiver);
    },
    set(t, name, v, receiver) {
      if (typeof name === 'string' && !(name in t) && isObject(receiver)) {
        const r = bind(receiver);
        if (r) {
          r[name] = v;
          return true;
        }
      }
      return Reflect.set(t, name, v, receiver);
    },
  }));

  native.setDeliver(function (h, name, args) {
    const list = elementsOf.get(h) || [];
    for (const ref of list) {
      const el = ref.deref();
      if (!el) continue;
      el.dispatchEvent(new CustomEvent(name, { detail: args }));
      if (!el.id) continue;
      for (const s of document.querySelectorAll('script[for]')) {
        if (s.getAttribute('for') !== el.id || (s.getAttribute('event') || '').replace(/\(.*$/, '').trim() !== name)
          continue;
        try {
          (new Function(s.text)).call(el);
        } catch (e) {
          setTimeout(() => { throw e; });
        }
      }
    }
  });

  window.addEventListener('load', function () {
    const body = document.body && document.body.tagName === 'BODY' ? document.body : null;
    const list = body ? Array.from(body.getElementsByTagName('*')) : [];
    const index = new Map();
    list.forEach((e, i) => index.set(e, i));
    const flat = [];
    for (const e of list) {
      const parent = e.offsetParent;
      flat.push(e.offsetTop | 0, e.offsetHeight | 0, index.has(parent) ? index.get(parent) : -1);
    }
    const margin = body ? Math.round(parseFloat(getComputedStyle(body).marginBottom) || 0) : 0;
    native.snapshot(document.title, document.URL, !!body, margin, flat);
  });
})
