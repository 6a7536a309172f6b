// Constants of the audio-server plug-in interface: status codes, scopes and elements, object
// classes, the values a loopback device reports (transport, terminals, format, channel labels)
// and the IO operations. Each is a four-character code unless it is a plain number.
#pragma once

#include "platform/coreaudio/AudioServerPlugIn.h"
#include "platform/coreaudio/FourCharCode.h"

using pf::coreaudio::fourCC;

// Status codes.
inline constexpr OSStatus kAudioHardwareNoError = 0;
// These constants are the shared vocabulary between a plug-in and the audio server: results
// returned from calls, the parts of an object a property address selects, the kinds of object, and
// the values exchanged about streams and IO. They sit in the global namespace under the platform's
// names and are compile-time constants, so they can serve as switch labels. Status codes are cast
// because OSStatus is signed.
inline constexpr OSStatus kAudioHardwareUnspecifiedError = OSStatus(fourCC("what"));
inline constexpr OSStatus kAudioHardwareUnknownPropertyError = OSStatus(fourCC("who?"));
inline constexpr OSStatus kAudioHardwareBadPropertySizeError = OSStatus(fourCC("!siz"));
inline constexpr OSStatus kAudioHardwareIllegalOperationError = OSStatus(fourCC("nope"));
inline constexpr OSStatus kAudioHardwareBadObjectError = OSStatus(fourCC("!obj"));
inline constexpr OSStatus kAudioHardwareUnsupportedOperationError = OSStatus(fourCC("unop"));
inline constexpr OSStatus kAudioDeviceUnsupportedFormatError = OSStatus(fourCC("!dat"));
// The top bit marks failure in an HRESULT. This is the value of the macOS plug-in headers; Windows
// uses 0x80004002 for the same name.
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80000004u);

// Objects, scopes and elements.
inline constexpr AudioObjectID kAudioObjectUnknown = 0;
inline constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeGlobal = fourCC("glob");
inline constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeInput = fourCC("inpt");
inline constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeOutput = fourCC("outp");
// Element 0 is the object as a whole; on a device, elements from 1 upwards name single channels.
inline constexpr AudioObjectPropertyElement kAudioObjectPropertyElementMain = 0;

// Classes.
inline constexpr AudioClassID kAudioObjectClassID = fourCC("aobj");
inline constexpr AudioClassID kAudioPlugInClassID = fourCC("aplg");
inline constexpr AudioClassID kAudioBoxClassID = fourCC("abox");
inline constexpr AudioClassID kAudioDeviceClassID = fourCC("adev");
inline constexpr AudioClassID kAudioStreamClassID = fourCC("astr");
// The level control is the base class of the volume control, as the boolean control is of mute. An
// object reports its base class and its own class as separate properties.
inline constexpr AudioClassID kAudioLevelControlClassID = fourCC("levl");
inline constexpr AudioClassID kAudioVolumeControlClassID = fourCC("vlme");
inline constexpr AudioClassID kAudioBooleanControlClassID = fourCC("togl");
inline constexpr AudioClassID kAudioMuteControlClassID = fourCC("mute");

// Values.
inline constexpr UInt32 kAudioDeviceTransportTypeVirtual = fourCC("virt");
inline constexpr UInt32 kAudioStreamTerminalTypeMicrophone = fourCC("micr");
inline constexpr UInt32 kAudioStreamTerminalTypeSpeaker = fourCC("spkr");
inline constexpr AudioFormatID kAudioFormatLinearPCM = fourCC("lpcm");
// Format flags are separate bits to be combined with OR: packed float samples are 1 | 8, which is
// 9.
inline constexpr AudioFormatFlags kAudioFormatFlagIsFloat = 1;
inline constexpr AudioFormatFlags kAudioFormatFlagIsPacked = 8;
// Tag 0 says the layout is given by its list of channel descriptions, each carrying a label such
// as those below.
inline constexpr AudioChannelLayoutTag kAudioChannelLayoutTag_UseChannelDescriptions = 0;
inline constexpr AudioChannelLabel kAudioChannelLabel_Left = 1;
inline constexpr AudioChannelLabel kAudioChannelLabel_Right = 2;

// IO operations.
inline constexpr UInt32 kAudioServerPlugInIOOperationThread = fourCC("thrd");
inline constexpr UInt32 kAudioServerPlugInIOOperationCycle = fourCC("cycl");
// Carries data from the device to its clients; WriteMix hands the device the finished mix of them
// all.
inline constexpr UInt32 kAudioServerPlugInIOOperationReadInput = fourCC("read");
inline constexpr UInt32 kAudioServerPlugInIOOperationMixOutput = fourCC("mixo");
inline constexpr UInt32 kAudioServerPlugInIOOperationWriteMix = fourCC("rite");
