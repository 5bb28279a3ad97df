// SDL2, loaded when a device or a controller is first to be opened: a run in virtual time, with
// --audio=none or with no joystick to look for never loads it (nor the fifty libraries under it),
// and starts in a few milliseconds. Only SDL's headers are built in; its functions come from the
// shared library at run time, the same one a program linked with SDL would get.
#pragma once

#include <SDL2/SDL.h>

#include <string>

namespace host {

// The SDL functions the host uses.
// clang-format off
#define SRND_SDL_FUNCTIONS(X)                                                                         \
    X(SetHint) X(GetError) X(InitSubSystem) X(QuitSubSystem) X(OpenAudioDevice) X(PauseAudioDevice)  \
    X(CloseAudioDevice) X(NumJoysticks) X(IsGameController) X(GameControllerOpen)                     \
    X(GameControllerGetJoystick) X(GameControllerClose) X(GameControllerGetAxis)                      \
    X(GameControllerGetButton) X(JoystickOpen) X(JoystickClose) X(JoystickInstanceID) X(JoystickName) \
    X(JoystickNumAxes) X(JoystickNumButtons) X(JoystickGetAxis) X(JoystickGetButton)                  \
    X(GetVersion) X(GetCurrentAudioDriver) X(GetNumAudioDevices) X(GetAudioDeviceName) X(GetAudioDeviceSpec)  \
    X(GetDefaultAudioInfo) X(free) X(CreateWindow) X(DestroyWindow) X(GetWindowSurface)               \
    X(UpdateWindowSurface) X(UpdateWindowSurfaceRects) X(SetWindowMinimumSize) X(SetWindowFullscreen)  \
    X(GetWindowFlags) X(GetWindowSize) X(GetDisplayUsableBounds) X(GetCurrentDisplayMode)              \
    X(WaitEventTimeout) X(PeepEvents) X(PumpEvents) X(StartTextInput) X(CreateRGBSurfaceWithFormat)    \
    X(FreeSurface) X(UpperBlit) X(FillRect) X(GetCurrentVideoDriver) X(ShowWindow) X(WasInit) X(Quit)
// clang-format on

struct SdlLibrary {
#define SRND_SDL_POINTER(name) \
    decltype(&::SDL_##name) name = nullptr;  // NOLINT(bugprone-macro-parentheses): a name
    SRND_SDL_FUNCTIONS(SRND_SDL_POINTER)
#undef SRND_SDL_POINTER
};

// SDL, loaded on the first call; null with the reason in `error` when it cannot be loaded.
const SdlLibrary* load_sdl(std::string& error);
// SDL after load_sdl has succeeded.
const SdlLibrary& sdl();

}  // namespace host
