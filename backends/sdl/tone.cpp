// The speaker of the window backend: a square wave through the default sound device while the
// tone is on, and waits that last their full time. Without a sound device the tone is silent;
// the device is opened at each tone, so the sound starts about one audio buffer (10 ms) late.
#include <SDL.h>

#include <cerrno>
#include <ctime>

#include "platform/backend.h"

namespace {

SDL_AudioDeviceID device = 0;

struct SquareWave {
  double samplesPerHalfPeriod = 1;
  double phase = 0;  // samples into the current half period
  bool high = true;
} wave;

constexpr Sint16 kAmplitude = 6000;

void FillAudio(void* userdata, Uint8* stream, int length) {
  auto* square = static_cast<SquareWave*>(userdata);
  auto* samples = reinterpret_cast<Sint16*>(stream);
  const int count = length / static_cast<int>(sizeof(Sint16));
  for (int i = 0; i < count; ++i) {
    samples[i] = square->high ? kAmplitude : static_cast<Sint16>(-kAmplitude);
    square->phase += 1;
    if (square->phase >= square->samplesPerHalfPeriod) {
      square->phase -= square->samplesPerHalfPeriod;
      square->high = !square->high;
    }
  }
}

}  // namespace

namespace backend {

void Tone(unsigned hertz) {
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    device = 0;
  }
  if (hertz == 0) return;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  // No device listed: silence, without the sound library's complaints about opening one.
  if (SDL_GetNumAudioDevices(0) == 0) return;
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = FillAudio;
  want.userdata = &wave;
  SDL_AudioSpec have{};
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) return;
  wave = SquareWave{have.freq / (2.0 * hertz), 0, true};
  SDL_PauseAudioDevice(device, 0);
}

void Sleep(unsigned milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace backend
