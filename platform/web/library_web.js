// SPDX-License-Identifier: GPL-2.0-or-later
// The page's side of platform/web/: the keyboard and focus as a queue the
// game drains, the picture put on the canvas, the full screen, the storage
// of the home folder, and the sound through Web Audio.
mergeInto(LibraryManager.library, {
  $PLOX__postset: 'PLOX.init();',
  $PLOX: {
    queue: [],
    image: null,
    audio: null,        // the AudioContext, made at the first key press
    sounds: [],         // decoded effects by catalogue index
    tracks: [],         // decoded music by catalogue index
    soundData: [],      // the files' bytes until the context exists
    trackData: [],
    channels: [],       // {source, ends}: ends is performance.now() of its end
    effectsGain: null,
    musicGain: null,
    effectsVolume: 1,
    musicVolume: 1,
    music: null,        // {track, source, started, offset, paused, ends}
    inGame: false,
    // SDL 1.2 key symbols of the keys that are not a printable character.
    CODES: {
      Backspace: 8, Tab: 9, Enter: 13, Pause: 19, Escape: 27, Space: 32, Delete: 127,
      Numpad0: 256, Numpad1: 257, Numpad2: 258, Numpad3: 259, Numpad4: 260,
      Numpad5: 261, Numpad6: 262, Numpad7: 263, Numpad8: 264, Numpad9: 265,
      NumpadDecimal: 266, NumpadDivide: 267, NumpadMultiply: 268, NumpadSubtract: 269,
      NumpadAdd: 270, NumpadEnter: 271, NumpadEqual: 272,
      ArrowUp: 273, ArrowDown: 274, ArrowRight: 275, ArrowLeft: 276,
      Insert: 277, Home: 278, End: 279, PageUp: 280, PageDown: 281,
      F1: 282, F2: 283, F3: 284, F4: 285, F5: 286, F6: 287, F7: 288, F8: 289,
      F9: 290, F10: 291, F11: 292, F12: 293, F13: 294, F14: 295, F15: 296,
      NumLock: 300, CapsLock: 301, ScrollLock: 302, ShiftRight: 303, ShiftLeft: 304,
      ControlRight: 305, ControlLeft: 306, AltRight: 307, AltLeft: 308,
      MetaRight: 309, MetaLeft: 310, ContextMenu: 319
    },
    // The unshifted characters of the printable keys of a US keyboard, for
    // a key pressed with Shift, whose character is then another one.
    PRINTABLE: {
      Minus: 45, Equal: 61, BracketLeft: 91, BracketRight: 93, Backslash: 92, Semicolon: 59,
      Quote: 39, Backquote: 96, Comma: 44, Period: 46, Slash: 47, IntlBackslash: 60
    },
    keySym: function(e) {
      if (e.code in PLOX.CODES) return PLOX.CODES[e.code];
      // Printable keys by the character they type unshifted, as SDL 1.2
      // reports them: letters lower case, digits and punctuation as ASCII,
      // on the player's own keyboard layout where the browser tells it.
      if (!e.shiftKey && e.key && e.key.length === 1) {
        var c = e.key.toLowerCase().charCodeAt(0);
        if (c < 128) return c;
      }
      if (e.key && /^[A-Za-z]$/.test(e.key)) return e.key.toLowerCase().charCodeAt(0);
      var m = /^(Key|Digit)(.)$/.exec(e.code || '');
      if (m) return m[2].toLowerCase().charCodeAt(0);
      return PLOX.PRINTABLE[e.code] || 0;
    },
    init: function() {
      if (typeof window === 'undefined') return;
      window.PLOX_toggleFullScreen = function() { PLOX.startAudio(); PLOX.toggleFullScreen(); };
      var onKey = function(down) {
        return function(e) {
          var sym = PLOX.keySym(e);
          if (down) PLOX.startAudio();
          if (sym === 292) {   // F11 belongs to the display, as on the desktop
            if (down && !e.repeat) PLOX.toggleFullScreen();
            e.preventDefault();
            return;
          }
          if (!sym) return;
          // Auto-repeat is not a new press, as with SDL 1.2's default.
          if (down && e.repeat) { e.preventDefault(); return; }
          PLOX.queue.push([down ? 1 : 2, sym]);
          // The game's keys must not scroll the page or move the focus;
          // the browser keeps its own shortcuts with Ctrl or Meta held.
          if (!e.ctrlKey && !e.metaKey) e.preventDefault();
        };
      };
      window.addEventListener('keydown', onKey(true), true);
      window.addEventListener('keyup', onKey(false), true);
      window.addEventListener('blur', function() { PLOX.queue.push([9, 0]); });
      document.addEventListener('visibilitychange', function() {
        if (document.hidden) PLOX.queue.push([9, 0]);
      });
      document.addEventListener('fullscreenchange', function() { PLOX.layout(); });
      window.addEventListener('resize', function() { PLOX.layout(); });
    },
    canvas: function() { return document.getElementById('canvas'); },
    // The picture at the largest whole-number scale that fits the screen
    // in full screen (centred on black by the page's style), at 1 otherwise.
    layout: function() {
      var c = PLOX.canvas();
      if (!c) return;
      var s = 1;
      if (document.fullscreenElement) {
        s = Math.max(1, Math.floor(Math.min(window.innerWidth / c.width, window.innerHeight / c.height)));
      }
      c.style.width = (c.width * s) + 'px';
      c.style.height = (c.height * s) + 'px';
    },
    toggleFullScreen: function() {
      var box = document.getElementById('screen') || PLOX.canvas();
      if (document.fullscreenElement) document.exitFullscreen();
      else if (box && box.requestFullscreen) box.requestFullscreen().catch(function() {});
    },
    startAudio: function() {
      if (PLOX.audio) {
        if (PLOX.audio.state === 'suspended') PLOX.audio.resume();
        return;
      }
      var Ctx = window.AudioContext || window.webkitAudioContext;
      if (!Ctx) return;
      PLOX.audio = new Ctx({sampleRate: 44100});
      PLOX.effectsGain = PLOX.audio.createGain();
      PLOX.effectsGain.gain.value = PLOX.effectsVolume;
      PLOX.effectsGain.connect(PLOX.audio.destination);
      PLOX.musicGain = PLOX.audio.createGain();
      PLOX.musicGain.gain.value = PLOX.musicVolume;
      PLOX.musicGain.connect(PLOX.audio.destination);
      PLOX.soundData.forEach(function(d, i) { PLOX.decode(d, PLOX.sounds, i); });
      PLOX.trackData.forEach(function(d, i) { PLOX.decode(d, PLOX.tracks, i); });
      // A track asked for before the first key press starts now.
      if (PLOX.music && !PLOX.music.source && !PLOX.music.paused) PLOX.startTrack(PLOX.music.track, 0);
    },
    decode: function(bytes, into, i) {
      if (!bytes) return;
      PLOX.audio.decodeAudioData(bytes.slice().buffer).then(function(b) {
        into[i] = b;
        var m = PLOX.music;
        if (into === PLOX.tracks && m && m.track === i && !m.source && !m.paused) PLOX.startTrack(i, 0);
      }, function() { console.warn('cannot decode sound ' + i); });
    },
    startTrack: function(track, offset) {
      var m = PLOX.music;
      var buf = PLOX.tracks[track];
      if (!PLOX.audio || !buf || PLOX.audio.state !== 'running') return;
      var src = PLOX.audio.createBufferSource();
      src.buffer = buf;
      src.connect(PLOX.musicGain);
      src.start(0, offset);
      m.source = src;
      m.offset = offset;
      m.started = performance.now();
      m.ends = m.started + (buf.duration - offset) * 1000;
    },
    // A sound's length from its file, for a channel's busy time before the
    // browser has decoded it: a RIFF file's data size over its byte rate.
    wavSeconds: function(b) {
      if (!b || b.length < 44) return 0;
      var v = new DataView(b.buffer, b.byteOffset, b.byteLength);
      var rate = v.getUint32(28, true);
      for (var at = 12; at + 8 <= b.length; at += 8 + v.getUint32(at + 4, true)) {
        if (v.getUint32(at, false) === 0x64617461) return rate ? v.getUint32(at + 4, true) / rate : 0;
      }
      return 0;
    },
    // An Ogg Vorbis file's length: the last page's sample position over the
    // rate its identification header gives.
    oggSeconds: function(b) {
      if (!b || b.length < 58) return 0;
      var v = new DataView(b.buffer, b.byteOffset, b.byteLength);
      var rate = v.getUint32(40, true);
      for (var at = b.length - 27; at >= 0; --at) {
        if (b[at] === 0x4f && b[at + 1] === 0x67 && b[at + 2] === 0x67 && b[at + 3] === 0x53) {
          var low = v.getUint32(at + 6, true), high = v.getUint32(at + 10, true);
          return rate ? (high * 4294967296 + low) / rate : 0;
        }
      }
      return 0;
    },
    stopTrack: function() {
      var m = PLOX.music;
      if (m && m.source) { try { m.source.stop(); } catch (e) {} m.source = null; }
    }
  },

  web_next_event__deps: ['$PLOX'],
  web_next_event: function(out) {
    var e = PLOX.queue.shift();
    if (!e) return 0;
    HEAP32[out >> 2] = e[0];
    HEAP32[(out >> 2) + 1] = e[1];
    return 1;
  },

  web_present__deps: ['$PLOX'],
  web_present: function(rgba, x, y, w, h) {
    var c = PLOX.canvas();
    if (!c) return;
    if (!PLOX.context) { PLOX.context = c.getContext('2d', {alpha: false}); PLOX.layout(); }
    var n = c.width * c.height * 4;
    if (!PLOX.image || PLOX.image.data.buffer !== HEAPU8.buffer || PLOX.imagePtr !== rgba) {
      PLOX.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, n), c.width, c.height);
      PLOX.imagePtr = rgba;
    }
    PLOX.context.putImageData(PLOX.image, 0, 0, x, y, w, h);
    if (!PLOX.firstPicture) {
      PLOX.firstPicture = performance.now();
      if (Module.onFirstPicture) Module.onFirstPicture(PLOX.firstPicture);
    }
  },

  web_toggle_full_screen__deps: ['$PLOX'],
  web_toggle_full_screen: function() { PLOX.toggleFullScreen(); },

  web_set_in_game__deps: ['$PLOX'],
  web_set_in_game: function(playing) {
    var c = PLOX.canvas();
    if (c) c.style.cursor = playing ? 'none' : '';
  },

  web_ended: function() {
    if (Module.onEnded) Module.onEnded();
  },

  web_sync_storage: function() {
    FS.syncfs(false, function(err) {
      if (err) console.warn('The settings could not be stored: ' + err);
      if (Module.onStored) Module.onStored(err);
    });
  },

  // --- sound -----------------------------------------------------------------
  web_sound_load__deps: ['$PLOX'],
  web_sound_load: function(kind, index, path) {
    var bytes;
    try { bytes = FS.readFile(UTF8ToString(path)); } catch (e) { return 0; }
    (kind ? PLOX.trackData : PLOX.soundData)[index] = bytes;
    if (PLOX.audio) PLOX.decode(bytes, kind ? PLOX.tracks : PLOX.sounds, index);
    return 1;
  },

  web_play_channel__deps: ['$PLOX'],
  web_play_channel: function(channel, sound, channels) {
    var now = performance.now();
    if (channel < 0) {
      for (var i = 0; i < channels; ++i) {
        var c = PLOX.channels[i];
        if (!c || c.ends <= now) { channel = i; break; }
      }
      if (channel < 0) return -1;
    }
    var old = PLOX.channels[channel];
    if (old && old.source) { try { old.source.stop(); } catch (e) {} }
    var buf = PLOX.sounds[sound];
    // Until the sound is decoded (or the page has had its key press) the
    // channel is busy for the sound's length, as it would be while heard.
    var duration = buf ? buf.duration : PLOX.wavSeconds(PLOX.soundData[sound]);
    var source = null;
    if (buf && PLOX.audio && PLOX.audio.state === 'running') {
      source = PLOX.audio.createBufferSource();
      source.buffer = buf;
      source.connect(PLOX.effectsGain);
      source.start();
    }
    PLOX.channels[channel] = {source: source, ends: now + duration * 1000};
    return channel;
  },

  web_channel_playing__deps: ['$PLOX'],
  web_channel_playing: function(channel) {
    var c = PLOX.channels[channel];
    return c && c.ends > performance.now() ? 1 : 0;
  },

  web_halt_channel__deps: ['$PLOX'],
  web_halt_channel: function(channel, channels) {
    for (var i = 0; i < channels; ++i) {
      if (channel >= 0 && i !== channel) continue;
      var c = PLOX.channels[i];
      if (c && c.source) { try { c.source.stop(); } catch (e) {} }
      PLOX.channels[i] = null;
    }
  },

  web_set_volumes__deps: ['$PLOX'],
  web_set_volumes: function(effects, music) {
    if (effects >= 0) PLOX.effectsVolume = effects / 128;
    if (music >= 0) PLOX.musicVolume = music / 128;
    if (PLOX.effectsGain) PLOX.effectsGain.gain.value = PLOX.effectsVolume;
    if (PLOX.musicGain) PLOX.musicGain.gain.value = PLOX.musicVolume;
  },

  web_play_music__deps: ['$PLOX'],
  web_play_music: function(track) {
    PLOX.stopTrack();
    var bytes = PLOX.trackData[track];
    var buf = PLOX.tracks[track];
    var now = performance.now();
    PLOX.music = {track: track, source: null, paused: false, started: now,
                  ends: now + (buf ? buf.duration : PLOX.oggSeconds(bytes)) * 1000};
    PLOX.startTrack(track, 0);
  },

  web_music_playing__deps: ['$PLOX'],
  web_music_playing: function() {
    var m = PLOX.music;
    return m && (m.paused || m.ends > performance.now()) ? 1 : 0;
  },

  web_halt_music__deps: ['$PLOX'],
  web_halt_music: function() { PLOX.stopTrack(); PLOX.music = null; },

  web_pause_music__deps: ['$PLOX'],
  web_pause_music: function() {
    var m = PLOX.music;
    if (!m || m.paused) return;
    var now = performance.now();
    m.left = Math.max(0, m.ends - now);
    m.at = m.source ? m.offset + (now - m.started) / 1000 : 0;
    PLOX.stopTrack();
    m.paused = true;
  },

  web_resume_music__deps: ['$PLOX'],
  web_resume_music: function() {
    var m = PLOX.music;
    if (!m || !m.paused) return;
    m.paused = false;
    var now = performance.now();
    PLOX.startTrack(m.track, m.at || 0);
    // What was left when it paused, whether or not it could start again yet.
    m.ends = now + m.left;
  }
});
