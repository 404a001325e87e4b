// SPDX-License-Identifier: MIT
// Pruvo ScreenShot's companion inside GNOME Shell. The shell's own screenshot interface answers
// GNOME's programs alone; from inside the shell this offers the program the desktop or the
// focused window (frame and pointer as it asks), the pointer's place, the top bar's rectangle,
// the Print key and an icon in the top bar. It answers the installed program and no other
// process: a picture of the screen is nobody else's business.
//
// This is the one source. For shells before 45 the build rewrites its imports into the older
// `imports` form; the interface and the program's path are written in when it is built and
// installed.

import Clutter from 'gi://Clutter';
import Cogl from 'gi://Cogl';
import GdkPixbuf from 'gi://GdkPixbuf';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import St from 'gi://St';

import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import * as PanelMenu from 'resource:///org/gnome/shell/ui/panelMenu.js';
import * as Screenshot from 'resource:///org/gnome/shell/ui/screenshot.js';

// GLib 2.80 (GNOME 46) moved the Unix streams from Gio into GioUnix, and Gio gives them since
// only with a warning.
const UnixOutputStream = await import('gi://GioUnix').then(
    module => module.default.OutputStream, () => Gio.UnixOutputStream);
// GLib 2.80 moved the descriptor watch into GLibUnix too; GJS 1.86 (GNOME 50) warns at each call of
// the old name.
const fdAddFull = await import('gi://GLibUnix').then(
    module => module.default.fd_add_full, () => GLib.unix_fd_add_full);
// Mutter 45 moved its rectangle from cairo into Mtk.
const Rectangle = await import('gi://Mtk').then(
    module => module.default.Rectangle, () => import('gi://cairo').then(
        module => module.default.RectangleInt));

const INTERFACE_XML = '@PRUVO_INTERFACE_XML@';
const PROGRAM = '@PRUVO_PROGRAM@';

const BUS_NAME = 'net.pruvo.ScreenShot.GnomeShell';
const OBJECT_PATH = '/net/pruvo/ScreenShot/GnomeShell';
const INTERFACE = 'net.pruvo.ScreenShot.GnomeShell';
const VERSION = 2;

// The desktop's pixels reach script only through the PNG the shell makes of them (and which is
// thrown away here). The shell encodes each picture in a thread of its own, so the desktop is
// taken in horizontal strips: they are encoded side by side, and each is written out while those
// below it are still read back. More strips than processors keep the last one, which nothing
// overlaps, short.
const STRIPS = 8;

const ACCESS_DENIED = 'org.freedesktop.DBus.Error.AccessDenied';
const INVALID_ARGS = 'org.freedesktop.DBus.Error.InvalidArgs';
const FAILED = 'org.freedesktop.DBus.Error.Failed';
const NO_WINDOW = 'net.pruvo.ScreenShot.GnomeShell.Error.NoWindow';

// GNOME's own binding of Print, and how the shell adds it.
const SCREENSHOT_UI_BINDING = 'show-screenshot-ui';
const SHELL_KEYBINDINGS = 'org.gnome.shell.keybindings';
const PRINT = 'Print';

class CallError extends Error {
    constructor(name, message) {
        super(message);
        this.dbusName = name;
    }
}

/**
 * Whether `fd`, a descriptor of this process, was opened for writing. Read from the kernel's
 * fdinfo, as GJS has no fcntl(); a descriptor opened read-only cannot take the picture.
 *
 * @param {number} fd the descriptor
 * @returns {boolean} whether it can be written
 */
function writable(fd) {
    const [, bytes] = GLib.file_get_contents(`/proc/self/fdinfo/${fd}`);
    const match = /^flags:\s*([0-7]+)$/m.exec(new TextDecoder().decode(bytes));
    // O_ACCMODE: 0 reading, 1 writing, 2 both.
    return match !== null && (parseInt(match[1], 8) & 3) !== 0;
}

/**
 * Whether the reading end of the pipe `fd` writes into is gone (or `fd` is otherwise broken):
 * poll() says so at once, where a write would say so only after the picture is taken.
 *
 * @param {number} fd the descriptor
 * @returns {Promise<boolean>} whether it is broken
 */
function broken(fd) {
    const failure = GLib.IOCondition.ERR | GLib.IOCondition.HUP | GLib.IOCondition.NVAL;
    return new Promise(resolve => {
        fdAddFull(GLib.PRIORITY_DEFAULT, fd, GLib.IOCondition.OUT | failure,
            (source, condition) => {
                resolve((condition & failure) !== 0);
                return GLib.SOURCE_REMOVE;
            });
    });
}

/**
 * How many of the picture's pixels a stage pixel is: more than one when the monitors are scaled
 * and the stage is laid out in logical pixels, as the shell's pictures take the largest scale
 * of the views they cover.
 *
 * @returns {number} the scale
 */
function stageScale() {
    try {
        const scales = global.stage.peek_stage_views().map(view => view.get_scale());
        return Math.max(1, ...scales);
    } catch (e) {
        logError(e, 'Pruvo ScreenShot: the stage gave no scale');
        return 1;
    }
}

/**
 * A rectangle of stage pixels in the picture's pixels.
 *
 * @param {number[]} rect x, y, width and height
 * @param {number} scale picture pixels for each stage pixel
 * @returns {number[]} the rectangle in the picture
 */
function inPicture(rect, scale) {
    return rect.map(v => Math.round(v * scale));
}

/**
 * Runs an asynchronous call to its end.
 *
 * @param {function(Gio.AsyncReadyCallback): void} start starts the call, given its callback
 * @param {function(object, Gio.AsyncResult): object} finish gives the call's result
 * @returns {Promise<object>} what `finish` gives
 */
function finished(start, finish) {
    return new Promise((resolve, reject) => {
        start((source, result) => {
            try {
                resolve(finish(source, result));
            } catch (e) {
                reject(e);
            }
        });
    });
}

/**
 * Writes all of `bytes` into `stream`. GIO holds on to the bytes while it writes them, which a
 * buffer from script would not be.
 *
 * @param {Gio.OutputStream} stream the caller's descriptor
 * @param {GLib.Bytes} bytes what to write
 */
async function writeAll(stream, bytes) {
    const write = some => finished(
        done => stream.write_bytes_async(some, GLib.PRIORITY_DEFAULT, null, done),
        (source, result) => source.write_bytes_finish(result));
    let rest = bytes;
    while (rest.get_size() > 0) {
        // One write after another, in order.
        // eslint-disable-next-line no-await-in-loop
        const written = await write(rest);
        rest = new GLib.Bytes(rest.toArray().subarray(written));
    }
}

/**
 * A picture's rows as the interface gives them: RGBA, 8 bits each, straight alpha, each row
 * 4 x width bytes, top to bottom.
 *
 * @param {GdkPixbuf.Pixbuf} pixbuf the picture
 * @returns {GLib.Bytes} its rows
 */
function rgbaRows(pixbuf) {
    if (!pixbuf.get_has_alpha())
        pixbuf = pixbuf.add_alpha(false, 0, 0, 0);
    if (pixbuf.get_bits_per_sample() !== 8 || pixbuf.get_rowstride() !== 4 * pixbuf.get_width())
        throw new CallError(FAILED, 'The shell gave a picture of an unknown layout');
    return pixbuf.read_pixel_bytes();
}

/**
 * The stage painted into a texture, as the shell's own screenshot UI takes it, with the pointer's
 * image and place when asked.
 *
 * @param {Shell.Screenshot} shooter the shooter
 * @returns {Promise<object>} the texture, its scale, and the pointer's texture, place and scale
 */
async function stageContent(shooter) {
    const [content, scale, cursorContent, cursorPoint, cursorScale] = await finished(
        done => shooter.screenshot_stage_to_content(done),
        (source, result) => source.screenshot_stage_to_content_finish(result));
    const cursor = cursorContent?.get_texture() ?? null;
    return {texture: content.get_texture(), scale, cursor, cursorPoint, cursorScale};
}

/**
 * The whole desktop from the stage's texture, read back in strips.
 *
 * @param {object} stage the stage as stageContent gives it
 * @param {Cogl.Texture} stage.texture the stage painted
 * @param {number} stage.scale picture pixels for each stage pixel
 * @param {Cogl.Texture} stage.cursor the pointer's image, none when it is not drawn in
 * @param {object} stage.cursorPoint where the pointer's image goes, in stage pixels
 * @param {number} stage.cursorScale the pointer image's scale
 * @returns {object} the area in stage pixels, the picture's size, and its rows in strips as they
 * come (promises, top to bottom)
 */
function desktopPicture({texture, scale, cursor, cursorPoint, cursorScale}) {
    const width = texture.get_width();
    const height = texture.get_height();
    // The pointer's place counts from the whole texture's corner in every strip.
    const [cursorX, cursorY] = cursor ? [cursorPoint.x * scale, cursorPoint.y * scale] : [0, 0];
    const stripHeight = Math.ceil(height / STRIPS);
    const strips = [];
    for (let y = 0; y < height; y += stripHeight) {
        strips.push(finished(done => Shell.Screenshot.composite_to_stream(texture,
            0, y, width, Math.min(stripHeight, height - y), scale,
            cursor, cursorX, cursorY, cursorScale,
            Gio.MemoryOutputStream.new_resizable(), done),
        (source, result) => Shell.Screenshot.composite_to_stream_finish(result)));
    }
    const rows = strips.map(strip => strip.then(rgbaRows));
    // Each is awaited in its turn; one that fails first is not left unheard meanwhile.
    rows.forEach(strip => strip.catch(() => {}));
    const area = {x: 0, y: 0, width: width / scale, height: height / scale};
    return {area, width, height, rows};
}

/**
 * The focused window, with or without its frame.
 *
 * @param {Shell.Screenshot} shooter the shooter
 * @param {boolean} frame whether its frame is kept
 * @param {boolean} pointer whether the pointer's image is drawn in
 * @returns {Promise<object>} the area in stage pixels, the picture's size, and its rows (one
 * promise)
 */
async function windowPicture(shooter, frame, pointer) {
    if (!global.display.get_focus_window())
        throw new CallError(NO_WINDOW, 'No window has the focus');
    const memory = Gio.MemoryOutputStream.new_resizable();
    let area;
    try {
        area = await finished(
            done => shooter.screenshot_window(frame, pointer, memory, done),
            (source, result) => source.screenshot_window_finish(result)[1]);
    } catch (e) {
        if (!global.display.get_focus_window())
            throw new CallError(NO_WINDOW, 'The window went before it was taken');
        throw e;
    }
    memory.close(null);
    // The window's shot comes as a PNG alone; it is read in one of GLib's threads.
    const pixbuf = await finished(done => GdkPixbuf.Pixbuf.new_from_stream_async(
        Gio.MemoryInputStream.new_from_bytes(memory.steal_as_bytes()), null, done),
    (source, result) => GdkPixbuf.Pixbuf.new_from_stream_finish(result));
    // The picture's own size: a window's frame may reach a little past the area the shell
    // tells (GNOME 48).
    return {
        area, width: pixbuf.get_width(), height: pixbuf.get_height(),
        rows: [Promise.resolve(rgbaRows(pixbuf))],
    };
}

class Service {
    constructor(connection) {
        this._connection = connection;
        this._watches = new Map();
        this._printOwner = null;
        this._printAction = Meta.KeyBindingAction.NONE;
        this._acceleratorId = 0;
        this._shellBindingMode = null;
        this._trayOwner = null;
        this._trayButton = null;
        this._printTaking = Promise.resolve();
        // The last desktop's texture, painted into again by the next shot of the same caller
        // while it runs: a screen's worth of memory allocated afresh for each shot costs the
        // shell more than the painting.
        this._desktop = null;
        this._destroyed = false;
    }

    get Version() {
        return VERSION;
    }

    CaptureAsync(params, invocation) {
        this._answer(invocation, () => this._capture(params, invocation));
    }

    TopBarAsync(params, invocation) {
        this._answer(invocation, () => {
            const box = Main.layoutManager.panelBox;
            if (!box.visible)
                return new GLib.Variant('(iiii)', [0, 0, 0, 0]);
            const [x, y] = box.get_transformed_position();
            const [width, height] = box.get_transformed_size();
            return new GLib.Variant('(iiii)', inPicture([x, y, width, height], stageScale()));
        });
    }

    TakePrintKeyAsync(params, invocation) {
        this._answer(invocation, () => {
            // One take at a time: a second waits until the first has the key.
            const take = this._printTaking.then(() => this._takePrint(invocation.get_sender()));
            this._printTaking = take.catch(() => {});
            return take.then(() => null);
        });
    }

    ReleasePrintKeyAsync(params, invocation) {
        this._undoFor(invocation, '_printOwner', () => this._givePrintBack());
    }

    ShowTrayIconAsync([tip], invocation) {
        this._answer(invocation, () => {
            this._showTrayIcon(invocation.get_sender(), tip);
            return null;
        });
    }

    HideTrayIconAsync(params, invocation) {
        this._undoFor(invocation, '_trayOwner', () => this._hideTrayIcon());
    }

    // Runs `undo` when the caller is the one `owner` names; another caller's call does nothing.
    _undoFor(invocation, owner, undo) {
        this._answer(invocation, () => {
            if (this[owner] === invocation.get_sender())
                undo();
            return null;
        });
    }

    // Undoes everything: Print is GNOME's again and the icon is gone.
    destroy() {
        this._destroyed = true;
        this._dropDesktop();
        this._givePrintBack();
        this._hideTrayIcon();
        for (const id of this._watches.values())
            Gio.bus_unwatch_name(id);
        this._watches.clear();
    }

    // Checks the caller, runs `work` and returns what it gives (a GLib.Variant or null) or the
    // error it raises. Nothing escapes into the shell.
    async _answer(invocation, work) {
        try {
            if (!await this._callerIsProgram(invocation.get_sender())) {
                throw new CallError(ACCESS_DENIED,
                    `Only ${PROGRAM} may call ${INTERFACE}`);
            }
            // Turned off while the bus answered: nothing may be added that no one takes away.
            if (this._destroyed)
                throw new CallError(FAILED, 'The extension was turned off');
            invocation.return_value(await work());
        } catch (e) {
            if (e instanceof CallError) {
                invocation.return_dbus_error(e.dbusName, e.message);
            } else {
                logError(e, `Pruvo ScreenShot: ${invocation.get_method_name()}`);
                invocation.return_dbus_error(FAILED, String(e.message ?? e));
            }
        }
    }

    // The caller's executable, from its process, is the installed program's. The bus tells the
    // process; the process's executable cannot be claimed by a name on the bus.
    async _callerIsProgram(sender) {
        const reply = await finished(
            done => this._connection.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
                'org.freedesktop.DBus', 'GetConnectionUnixProcessID',
                new GLib.Variant('(s)', [sender]), new GLib.VariantType('(u)'),
                Gio.DBusCallFlags.NONE, -1, null, done),
            (connection, result) => connection.call_finish(result));
        const [pid] = reply.deepUnpack();
        try {
            return GLib.file_read_link(`/proc/${pid}/exe`) === PROGRAM;
        } catch {
            // Gone, or another user's.
            return false;
        }
    }

    async _capture([kind, frame, pointer, index], invocation) {
        if (kind !== 'desktop' && kind !== 'window')
            throw new CallError(INVALID_ARGS, `Unknown kind "${kind}"`);
        const fds = invocation.get_message().get_unix_fd_list();
        let fd = -1;
        try {
            fd = fds.get(index);
        } catch {
            throw new CallError(INVALID_ARGS, 'No descriptor came with the call');
        }
        const stream = new UnixOutputStream({fd, close_fd: true});
        try {
            if (!writable(fd))
                throw new CallError(INVALID_ARGS, 'The descriptor is not open for writing');
            if (await broken(fd))
                throw new CallError(INVALID_ARGS, 'No one reads what the descriptor is given');
            const [pointerX, pointerY] = global.get_pointer();
            const shooter = new Shell.Screenshot();
            const {area, width, height, rows} = kind === 'desktop'
                ? desktopPicture(await this._stage(shooter, pointer, invocation.get_sender()))
                : await windowPicture(shooter, frame, pointer);
            if (!area || area.width <= 0 || width <= 0 || height <= 0)
                throw new CallError(FAILED, 'The shell took no picture');
            // Each strip is written once it and those above it are there, while the shell still
            // encodes those below.
            for (const strip of rows) {
                // eslint-disable-next-line no-await-in-loop
                const bytes = await strip;
                try {
                    // eslint-disable-next-line no-await-in-loop
                    await writeAll(stream, bytes);
                } catch (e) {
                    throw new CallError(INVALID_ARGS,
                        `The picture could not be written: ${e.message}`);
                }
            }
            const scale = width / area.width;
            const [x, y] = inPicture([area.x, area.y], scale);
            return new GLib.Variant('(iiiiii)',
                [x, y, width, height, ...inPicture([pointerX, pointerY], scale)]);
        } finally {
            try {
                stream.close(null);
            } catch {
                // Closing our copy of a descriptor whose pipe is broken tells nothing new.
            }
        }
    }

    // The stage painted for `sender`: into the texture of its last shot when the desktop's size
    // and scale are still that texture's and no pointer is drawn (the shell gives its image and
    // place only with a new texture); else into a new one, kept for the next shot.
    async _stage(shooter, pointer, sender) {
        const [width, height] = global.display.get_size();
        const scale = stageScale();
        const kept = this._desktop;
        if (!pointer && kept && kept.owner === sender && kept.width === width &&
            kept.height === height && kept.viewScale === scale) {
            // Its fields, not properties: the older shells' cairo rectangle takes none.
            const rect = new Rectangle();
            [rect.x, rect.y, rect.width, rect.height] = [0, 0, width, height];
            kept.framebuffer.clear4f(Cogl.BufferBit.COLOR, 0, 0, 0, 0);
            // Mutter 50 paints in the colour state it is given: the stage's own, the one its
            // views show.
            const colorState = global.stage.paint_to_framebuffer.length > 4
                ? [global.stage.get_color_state()] : [];
            global.stage.paint_to_framebuffer(kept.framebuffer, rect, kept.scale, ...colorState,
                Clutter.PaintFlag.NO_CURSORS);
            // Painted before anything reads the texture back, as when the shell lets go of the
            // framebuffer of a new one.
            kept.framebuffer.flush();
            return {texture: kept.texture, scale: kept.scale, cursor: null};
        }
        const stage = await stageContent(shooter);
        if (!pointer)
            stage.cursor = null;
        this._dropDesktop();
        if (this._destroyed)
            return stage;
        try {
            const framebuffer = Cogl.Offscreen.new_with_texture(stage.texture);
            framebuffer.allocate();
            this._desktop = {
                owner: sender, texture: stage.texture, framebuffer, width, height,
                scale: stage.scale, viewScale: scale,
            };
            this._watch(sender);
        } catch (e) {
            // The next shot paints into a new texture again.
            logError(e, 'Pruvo ScreenShot: the desktop\'s texture cannot be kept');
        }
        return stage;
    }

    _dropDesktop() {
        if (this._desktop === null)
            return;
        const {owner} = this._desktop;
        this._desktop = null;
        this._forget(owner);
    }

    // Calls `gone` when the caller's connection to the bus ends; one watch for each caller.
    _watch(sender) {
        if (this._watches.has(sender))
            return;
        const id = Gio.bus_watch_name_on_connection(this._connection, sender,
            Gio.BusNameWatcherFlags.NONE, null, () => this._callerGone(sender));
        this._watches.set(sender, id);
    }

    _callerGone(sender) {
        if (this._desktop?.owner === sender)
            this._dropDesktop();
        if (this._printOwner === sender)
            this._givePrintBack();
        if (this._trayOwner === sender)
            this._hideTrayIcon();
        const id = this._watches.get(sender);
        if (id !== undefined) {
            Gio.bus_unwatch_name(id);
            this._watches.delete(sender);
        }
    }

    _forget(sender) {
        if (sender !== null && sender !== this._printOwner && sender !== this._trayOwner &&
            sender !== this._desktop?.owner)
            this._callerGone(sender);
    }

    async _takePrint(sender) {
        if (this._printOwner !== null) {
            // The key is already taken: it goes to the newest caller.
            const previous = this._printOwner;
            this._printOwner = sender;
            this._forget(previous);
            this._watch(sender);
            return;
        }
        // GNOME's binding holds Print: it is set aside, with the modes it was allowed in. The
        // window manager lets go of its keys when it next is idle, and only then can Print be
        // grabbed.
        const modes = Main.wm._allowedKeybindings?.[SCREENSHOT_UI_BINDING];
        if (modes !== undefined && modes !== Shell.ActionMode.NONE) {
            this._shellBindingMode = modes;
            Main.wm.removeKeybinding(SCREENSHOT_UI_BINDING);
            await new Promise(resolve => GLib.idle_add(GLib.PRIORITY_LOW, () => {
                resolve();
                return GLib.SOURCE_REMOVE;
            }));
            if (this._destroyed) {
                this._restoreShellBinding();
                throw new CallError(FAILED, 'The extension was turned off');
            }
        }
        const action = global.display.grab_accelerator(PRINT,
            Meta.KeyBindingFlags.IGNORE_AUTOREPEAT);
        if (action === Meta.KeyBindingAction.NONE) {
            this._restoreShellBinding();
            throw new CallError(FAILED, 'Print is bound to something else');
        }
        this._printAction = action;
        Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action),
            Shell.ActionMode.NORMAL | Shell.ActionMode.OVERVIEW | Shell.ActionMode.POPUP);
        this._acceleratorId = global.display.connect('accelerator-activated',
            (display, activated) => {
                if (activated !== this._printAction || this._printOwner === null)
                    return;
                this._connection.emit_signal(this._printOwner, OBJECT_PATH, INTERFACE,
                    'PrintPressed', null);
            });
        this._printOwner = sender;
        this._watch(sender);
    }

    _givePrintBack() {
        if (this._printOwner === null)
            return;
        const owner = this._printOwner;
        this._printOwner = null;
        global.display.disconnect(this._acceleratorId);
        this._acceleratorId = 0;
        Main.wm.allowKeybinding(Meta.external_binding_name_for_action(this._printAction),
            Shell.ActionMode.NONE);
        global.display.ungrab_accelerator(this._printAction);
        this._printAction = Meta.KeyBindingAction.NONE;
        this._restoreShellBinding();
        this._forget(owner);
    }

    // GNOME's binding back as the shell adds it (ui/screenshot.js).
    _restoreShellBinding() {
        if (this._shellBindingMode === null)
            return;
        Main.wm.addKeybinding(SCREENSHOT_UI_BINDING,
            new Gio.Settings({schema_id: SHELL_KEYBINDINGS}),
            Meta.KeyBindingFlags.IGNORE_AUTOREPEAT, this._shellBindingMode,
            Screenshot.showScreenshotUI);
        this._shellBindingMode = null;
    }

    _showTrayIcon(sender, tip) {
        this._hideTrayIcon();
        const button = new PanelMenu.Button(0.0, tip, true);
        button.add_child(new St.Icon({
            icon_name: 'pruvo-screenshot',
            fallback_icon_name: 'camera-photo-symbolic',
            style_class: 'system-status-icon',
        }));
        // The shell's own tip for its screenshot buttons.
        if (Screenshot.Tooltip) {
            const tooltip = new Screenshot.Tooltip(button, {
                text: tip,
                style_class: 'screenshot-ui-tooltip',
                visible: false,
            });
            Main.uiGroup.add_child(tooltip);
            button.connect('destroy', () => tooltip.destroy());
        }
        button.connect('button-release-event', (actor, event) => {
            if (event.get_button() === Clutter.BUTTON_PRIMARY && this._trayOwner !== null) {
                this._connection.emit_signal(this._trayOwner, OBJECT_PATH, INTERFACE,
                    'TrayActivated', null);
            }
            return Clutter.EVENT_PROPAGATE;
        });
        Main.panel.addToStatusArea(BUS_NAME, button, 0, 'right');
        this._trayButton = button;
        this._trayOwner = sender;
        this._watch(sender);
    }

    _hideTrayIcon() {
        if (this._trayOwner === null)
            return;
        const owner = this._trayOwner;
        this._trayOwner = null;
        this._trayButton.destroy();
        this._trayButton = null;
        this._forget(owner);
    }
}

export default class PruvoScreenShotExtension {
    enable() {
        const connection = Gio.DBus.session;
        this._service = new Service(connection);
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this._service);
        this._exported.export(connection, OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(connection, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        Gio.bus_unown_name(this._nameId);
        this._exported.unexport();
        this._service.destroy();
        this._service = null;
        this._exported = null;
    }
}
