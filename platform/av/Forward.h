// Forward declarations of pf::av, so headers can name its types without including them.
#pragma once

namespace pf::av {

class AudioPlayer;
class AudioPlayerDelegate;
class AudioRecorder;
class CaptureDevice;
class MicrophoneInput;
class PowerAssertions;
struct WavFormat;

} // namespace pf::av
