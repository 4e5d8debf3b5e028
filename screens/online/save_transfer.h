// The save transfer: the current slot's save stored on the web server under the game's LinkID,
// fetched back on another machine that entered the same LinkID. Every request runs on the main
// thread behind a caption; every failure leaves the game and the slot as they were.
#pragma once
#include "engine/render/surface_view.h"

// The menu of the system menu's entry. 0 back to the system menu, 1 after a download (the game
// state was replaced), -1 window closing.
int RunSaveTransferMenu();
// 0 done or cancelled, 1 failed (message shown, also when the save could not be written), -1
// window closing or no memory.
int UploadSave();
// The same under the server file name of `linkId`; a LinkID no file name can be made of fails
// with the connection failure's message.
int UploadSaveAs(const char* linkId);
// 0 nothing replaced: cancelled, no data on the server, data that is no valid save, no
// connection, or the slot could not be written (message shown; the slot, the game and the server
// copy are kept); 1 the slot and the game were replaced by the download (a failed delete of the
// server copy afterwards is shown too); -1 window closing or no memory.
int DownloadSave();

enum class ServerFileCheck { NotFound = 0, Found = 1, Failed = -1 };
// Whether the save of the LinkID is on the server; a failed request shows its message.
ServerFileCheck IsFileOnServer(const char* linkId);

// 0, -1 window closing.
int ShowLinkId();
// 0 accepted (the entered LinkID is the game's from now on; the game was saved), 1 not accepted
// (cancelled, empty, malformed, not on the server, or no connection), -1 window closing.
int EnterLinkId();

// The item-draw callback of the menu's entries; the x shift of the entry's text (16).
int DrawTransferMenuIcon(const SurfaceView& view, int entry, int x, int y);

// The smallest and largest save image the download takes.
constexpr int kMinSaveDownload = 200;
constexpr int kMaxSaveDownload = 4194304;
