// Property selectors of the audio-server object model that a loopback device answers: common
// object properties, then those of the plug-in, box, device, stream and level and Boolean
// controls. Each is a four-character code.
#pragma once

#include "platform/coreaudio/AudioConstants.h"

// Every object.
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyBaseClass = fourCC("bcls");
// The first character lands in the top byte, so "clas" becomes 0x636C6173 at compile time. A
// changed letter still compiles but names a different property.
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyClass = fourCC("clas");
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyOwner = fourCC("stdv");
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyName = fourCC("lnam");
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyModelName = fourCC("lmod");
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyManufacturer = fourCC("lmak");
// The answer is a list of object ids whose length varies, so its size has to be asked for before
// the data.
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyOwnedObjects = fourCC("ownd");
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyIdentify = fourCC("iden");
inline constexpr AudioObjectPropertySelector kAudioObjectPropertySerialNumber = fourCC("snum");
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyFirmwareVersion = fourCC("fwvn");

// Plug-in.
inline constexpr AudioObjectPropertySelector kAudioPlugInPropertyBoxList = fourCC("box#");
inline constexpr AudioObjectPropertySelector kAudioPlugInPropertyDeviceList = fourCC("dev#");
// The UID to look up arrives as the qualifier, a CFStringRef, and the answer is an object id. The
// same holds for the device lookup below.
inline constexpr AudioObjectPropertySelector kAudioPlugInPropertyTranslateUIDToBox = fourCC("uidb");
inline constexpr AudioObjectPropertySelector kAudioPlugInPropertyTranslateUIDToDevice = fourCC("uidd");
inline constexpr AudioObjectPropertySelector kAudioPlugInPropertyResourceBundle = fourCC("rsrc");

// Box.
inline constexpr AudioObjectPropertySelector kAudioBoxPropertyBoxUID = fourCC("buid");
// Shares its code with kAudioDevicePropertyTransportType, so the two constants are equal. The
// object asked tells them apart, and one switch cannot list both as cases.
inline constexpr AudioObjectPropertySelector kAudioBoxPropertyTransportType = fourCC("tran");
inline constexpr AudioObjectPropertySelector kAudioBoxPropertyHasAudio = fourCC("bhau");
inline constexpr AudioObjectPropertySelector kAudioBoxPropertyHasVideo = fourCC("bhvi");
inline constexpr AudioObjectPropertySelector kAudioBoxPropertyHasMIDI = fourCC("bhmi");
inline constexpr AudioObjectPropertySelector kAudioBoxPropertyIsProtected = fourCC("bpro");
inline constexpr AudioObjectPropertySelector kAudioBoxPropertyAcquired = fourCC("bxon");
inline constexpr AudioObjectPropertySelector kAudioBoxPropertyAcquisitionFailed = fourCC("bxof");
inline constexpr AudioObjectPropertySelector kAudioBoxPropertyDeviceList = fourCC("bdv#");

// Device.
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceUID = fourCC("uid ");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyModelUID = fourCC("muid");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyTransportType = fourCC("tran");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyRelatedDevices = fourCC("akin");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyClockDomain = fourCC("clkd");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceIsAlive = fourCC("livn");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceIsRunning = fourCC("goin");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceCanBeDefaultDevice = fourCC("dflt");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceCanBeDefaultSystemDevice =
    fourCC("sflt");
// Counted in frames. The stream latency below has the same code, so here too the object decides
// which of the two is meant.
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyLatency = fourCC("ltnc");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyStreams = fourCC("stm#");
inline constexpr AudioObjectPropertySelector kAudioObjectPropertyControlList = fourCC("ctrl");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertySafetyOffset = fourCC("saft");
// A Float64 in frames per second. A new rate takes effect through
// RequestDeviceConfigurationChange, because IO has to be stopped while it changes.
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyNominalSampleRate = fourCC("nsrt");
// An array of AudioValueRange. A single fixed rate is a range with equal ends, such as 48000 to
// 48000.
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyAvailableNominalSampleRates = fourCC("nsr#");
// Answered as a CFURLRef and not as a text; PlugInHost::propertyText handles both.
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyIcon = fourCC("icon");
// Two UInt32 channel numbers counted from 1, left then right; plain stereo is {1, 2}, 8 bytes.
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyPreferredChannelsForStereo = fourCC("dch2");
// Variable length, sized with audioChannelLayoutSize: two channels take 12 + 2 * 20 = 52 bytes.
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyPreferredChannelLayout = fourCC("srnd");
// The distance in frames between successive time stamps of GetZeroTimeStamp. With a period of
// 16384 the sample times run 0, 16384, 32768 and so on.
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyZeroTimeStampPeriod = fourCC("ring");
inline constexpr AudioObjectPropertySelector kAudioDevicePropertyIsHidden = fourCC("hidn");

// Stream.
inline constexpr AudioObjectPropertySelector kAudioStreamPropertyIsActive = fourCC("sact");
// A UInt32: 1 for an input stream, 0 for an output stream.
inline constexpr AudioObjectPropertySelector kAudioStreamPropertyDirection = fourCC("sdir");
inline constexpr AudioObjectPropertySelector kAudioStreamPropertyTerminalType = fourCC("term");
// Counted from 1, so a device's first channel is 1 and not 0.
inline constexpr AudioObjectPropertySelector kAudioStreamPropertyStartingChannel = fourCC("schn");
inline constexpr AudioObjectPropertySelector kAudioStreamPropertyLatency = fourCC("ltnc");
inline constexpr AudioObjectPropertySelector kAudioStreamPropertyVirtualFormat = fourCC("sfmt");
// The trailing space is part of the code: fourCC accepts exactly four characters plus the
// terminator, so "pft" would not compile.
inline constexpr AudioObjectPropertySelector kAudioStreamPropertyPhysicalFormat = fourCC("pft ");
// An array of AudioStreamRangedDescription, 56 bytes an entry: 40 for the format and 16 for its
// rate range.
inline constexpr AudioObjectPropertySelector kAudioStreamPropertyAvailableVirtualFormats = fourCC("sfma");
inline constexpr AudioObjectPropertySelector kAudioStreamPropertyAvailablePhysicalFormats = fourCC("pfta");

// Controls.
inline constexpr AudioObjectPropertySelector kAudioControlPropertyScope = fourCC("cscp");
inline constexpr AudioObjectPropertySelector kAudioControlPropertyElement = fourCC("celm");
// Runs from 0 to 1 across the control's decibel range, so this value and the decibel value must
// change together.
inline constexpr AudioObjectPropertySelector kAudioLevelControlPropertyScalarValue = fourCC("lcsv");
inline constexpr AudioObjectPropertySelector kAudioLevelControlPropertyDecibelValue = fourCC("lcdv");
inline constexpr AudioObjectPropertySelector kAudioLevelControlPropertyDecibelRange = fourCC("lcdr");
// The caller puts the scalar into the data buffer and finds the decibels in the same place, so the
// input must be read before the answer is written.
inline constexpr AudioObjectPropertySelector kAudioLevelControlPropertyConvertScalarToDecibels =
    fourCC("lcsd");
inline constexpr AudioObjectPropertySelector kAudioLevelControlPropertyConvertDecibelsToScalar =
    fourCC("lcds");
// A UInt32 holding 0 or 1, not a one-byte Boolean, so its data size is 4.
inline constexpr AudioObjectPropertySelector kAudioBooleanControlPropertyValue = fourCC("bcvl");
