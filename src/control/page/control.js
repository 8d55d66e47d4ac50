'use strict';
// The Tavorin control page: one WebSocket for the state and the switches, thumbnails over HTTP.

(function () {
  const TOKEN_KEY = 'tavorin-control-token';
  const DEAD_AFTER_MS = 5000;   // the server beats every 2 s
  const THUMB_EVERY_MS = 1000;

  const $ = (id) => document.getElementById(id);
  let socket = null;
  let lastMessageAt = 0;
  let reconnectDelay = 1000;
  let reconnectTimer = null;
  let requestSeq = 0;
  let bannerTimer = null;
  const pending = new Map();
  const state = { project: null, outputs: new Map(), order: [] };

  function token() { return sessionStorage.getItem(TOKEN_KEY) || ''; }

  function showBanner(text, isError) {
    const banner = $('banner');
    banner.textContent = text;
    banner.classList.toggle('error', !!isError);
    banner.hidden = false;
    clearTimeout(bannerTimer);
  }
  function hideBanner() { $('banner').hidden = true; }
  function flashError(text) {
    showBanner(text, true);
    bannerTimer = setTimeout(hideBanner, 4000);
  }

  function showLogin(message) {
    $('controls').hidden = true;
    $('login').hidden = false;
    $('login-error').textContent = message || '';
    $('token').focus();
  }

  async function sha256Hex(text) {
    const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
    return Array.from(new Uint8Array(digest)).map((b) => b.toString(16).padStart(2, '0')).join('');
  }

  async function identify(nonce) {
    const message = { type: 'identify', subscribe: ['stats'] };
    if (window.crypto && crypto.subtle) {
      message.auth = await sha256Hex(token() + nonce);
    } else {
      message.token = token();
    }
    socket.send(JSON.stringify(message));
  }

  function connect() {
    clearTimeout(reconnectTimer);
    if (!token()) { showLogin(); return; }
    socket = new WebSocket(`ws://${location.host}/api/v1/events`);
    lastMessageAt = Date.now();
    socket.onmessage = (event) => {
      lastMessageAt = Date.now();
      let message;
      try { message = JSON.parse(event.data); } catch (e) { return; }
      receive(message);
    };
    socket.onclose = (event) => {
      socket = null;
      for (const [, reject] of pending) { reject('connection lost'); }
      pending.clear();
      if (event.code === 4009) {
        sessionStorage.removeItem(TOKEN_KEY);
        hideBanner();
        showLogin('The token was not accepted. Run "tavorin-cli control-token" to see it.');
        return;
      }
      showBanner('Connection to Tavorin lost — reconnecting…', true);
      reconnectTimer = setTimeout(connect, reconnectDelay);
      reconnectDelay = Math.min(reconnectDelay * 2, 5000);
    };
  }

  // A connection that stays silent past two heartbeats is dead even if the browser has not noticed.
  setInterval(() => {
    if (socket && socket.readyState === WebSocket.OPEN && Date.now() - lastMessageAt > DEAD_AFTER_MS) {
      socket.close();
    }
  }, 1000);

  function receive(message) {
    switch (message.type) {
      case 'hello': identify(message.nonce); break;
      case 'snapshot':
        reconnectDelay = 1000;
        hideBanner();
        $('login').hidden = true;
        $('controls').hidden = false;
        state.project = message.project;
        applyStatus(message.status);
        renderIssues(message.issues || []);
        break;
      case 'event': receiveEvent(message); break;
      case 'response': {
        const done = pending.get(message.id);
        pending.delete(message.id);
        if (done) { done(message); }
        break;
      }
      case 'error': flashError(message.error); break;
      default: break;
    }
  }

  function receiveEvent(message) {
    const data = message.data || {};
    switch (message.event) {
      case 'projectChanged': applyProjectChange(data); break;
      case 'outputStateChanged': applyOutputStates(data.outputs || []); break;
      case 'issuesChanged': renderIssues(data.issues || []); break;
      case 'stats': applyStatus(data); break;
      default: break;
    }
  }

  function applyProjectChange(data) {
    if (!state.project) { return; }
    for (const [kind, records] of Object.entries(data.changed || {})) {
      const list = state.project[kind] || (state.project[kind] = []);
      for (const record of records) {
        const at = list.findIndex((r) => r.id === record.id);
        if (at >= 0) { list[at] = record; } else { list.push(record); }
      }
    }
    for (const [kind, ids] of Object.entries(data.removed || {})) {
      state.project[kind] = (state.project[kind] || []).filter((r) => !ids.includes(r.id));
    }
    Object.assign(state.project, data.project || {});
    const outputs = state.project.outputs || [];
    state.order = outputs.map((o) => o.id);
    for (const id of [...state.outputs.keys()]) {
      if (!state.order.includes(id)) { state.outputs.get(id).tile.remove(); state.outputs.delete(id); }
    }
    for (const record of outputs) {
      updateOutput({ id: record.id, name: record.display_name || record.name, live: record.is_live,
        enabled: record.is_enabled !== false });
    }
    renderTitle();
  }

  function applyStatus(status) {
    state.order = status.outputs.map((o) => o.id);
    for (const output of status.outputs) { updateOutput(output); }
    renderTitle();
  }

  function applyOutputStates(outputs) {
    for (const output of outputs) { updateOutput(output); }
  }

  function renderTitle() {
    $('project-name').textContent = state.project ? state.project.name : '';
  }

  function makeTile(id) {
    const tile = document.createElement('article');
    tile.className = 'tile';
    tile.dataset.outputId = id;
    tile.innerHTML = '<div class="name"></div><img alt="">' +
      '<div class="meta"><span class="state"></span><span class="fps"></span></div>' +
      '<button type="button" class="live-switch" aria-pressed="false">Live</button>';
    tile.querySelector('button').addEventListener('click', () => {
      const output = state.outputs.get(id);
      request('POST', `/api/v1/outputs/${encodeURIComponent(id)}/live`, { live: !output.live });
    });
    $('outputs').appendChild(tile);
    return tile;
  }

  function updateOutput(values) {
    let output = state.outputs.get(values.id);
    if (!output) {
      output = { id: values.id, tile: makeTile(values.id), thumbBusy: false, thumbUrl: null };
      state.outputs.set(values.id, output);
    }
    Object.assign(output, values);
    const tile = output.tile;
    tile.classList.toggle('live', !!output.live);
    tile.querySelector('.name').textContent = output.name;
    tile.querySelector('img').alt = `Picture of ${output.name}`;
    const stateText = tile.querySelector('.state');
    stateText.textContent = output.state || 'stopped';
    stateText.className = `state state-${output.state || 'stopped'}`;
    stateText.title = output.detail || '';
    tile.querySelector('.fps').textContent = output.fps !== undefined ? `${output.fps.toFixed(2)} fps` : '';
    const button = tile.querySelector('button');
    button.setAttribute('aria-pressed', output.live ? 'true' : 'false');
    button.textContent = output.live ? 'Live — switch off' : 'Go Live';
    button.disabled = output.enabled === false;
    // Keep the tiles in the project's order.
    const at = state.order.indexOf(values.id);
    const container = $('outputs');
    if (at >= 0 && container.children[at] !== tile) {
      container.insertBefore(tile, container.children[at] || null);
    }
  }

  function renderIssues(issues) {
    const list = $('issues');
    list.textContent = '';
    if (!issues.length) {
      const none = document.createElement('li');
      none.className = 'none';
      none.textContent = 'No problems found.';
      list.appendChild(none);
      return;
    }
    for (const issue of issues) {
      const item = document.createElement('li');
      const title = document.createElement('span');
      title.className = 'title';
      title.textContent = `${issue.group} — ${issue.title}: `;
      item.appendChild(title);
      item.appendChild(document.createTextNode(issue.detail));
      list.appendChild(item);
    }
  }

  function request(method, path, body) {
    if (!socket || socket.readyState !== WebSocket.OPEN) {
      flashError('Not connected to Tavorin.');
      return;
    }
    const id = `r${++requestSeq}`;
    pending.set(id, (response) => {
      if (typeof response === 'string') { flashError(`Request failed: ${response}`); return; }
      if (response.status !== 200) { flashError((response.body && response.body.error) || `Error ${response.status}`); }
    });
    socket.send(JSON.stringify({ type: 'request', id, method, path, body }));
  }

  async function refreshThumb(output) {
    if (output.thumbBusy || document.hidden) { return; }
    output.thumbBusy = true;
    try {
      const response = await fetch(`/api/v1/outputs/${encodeURIComponent(output.id)}/snapshot.png?w=320`,
        { headers: { Authorization: `Bearer ${token()}` }, cache: 'no-store' });
      if (response.ok) {
        const url = URL.createObjectURL(await response.blob());
        const img = output.tile.querySelector('img');
        img.src = url;
        if (output.thumbUrl) { URL.revokeObjectURL(output.thumbUrl); }
        output.thumbUrl = url;
      }
    } catch (e) {
      // The socket reports lost connections; a missed thumbnail is fetched next time.
    } finally {
      output.thumbBusy = false;
    }
  }

  setInterval(() => {
    if (!socket || $('controls').hidden) { return; }
    for (const output of state.outputs.values()) { refreshThumb(output); }
  }, THUMB_EVERY_MS);

  $('all-live').addEventListener('click', () => request('POST', '/api/v1/outputs/all-live'));
  // The panic button asks nothing.
  $('stop-all').addEventListener('click', () => request('POST', '/api/v1/outputs/stop-all'));
  $('login').addEventListener('submit', (event) => {
    event.preventDefault();
    const value = $('token').value.trim();
    if (!value) { $('login-error').textContent = 'Enter the token.'; return; }
    sessionStorage.setItem(TOKEN_KEY, value);
    $('token').value = '';
    $('login-error').textContent = '';
    connect();
  });

  connect();
})();
