// pf::gpu: a small CPU stand-in for the GPU interfaces the camera preview uses. A device makes
// command queues, buffers and render pipelines from the functions of its default library.
// Shader functions are plain C++ callables that the application registers under their names
// in the default library (as its compiled library would ship in the bundle). What the stand-in
// can do differently from device to device is a switch (four-channel views over planes).
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/Texture.h"

namespace pf::gpu {

class CommandQueue;

// Bytes the CPU wrote and shaders read.
class Buffer {
public:
    static std::shared_ptr<Buffer> create(const void* bytes, std::size_t length);
    const std::vector<std::uint8_t>& contents() const { return m_contents; }
    std::size_t length() const { return m_contents.size(); }

private:
    Buffer() = default;
    std::vector<std::uint8_t> m_contents;
};

// The buffers and textures bound to one stage, by index.
struct Bindings {
    static constexpr std::size_t kSlots = 4;
    std::array<std::shared_ptr<Buffer>, kSlots> buffers;
    std::array<std::shared_ptr<Texture>, kSlots> textures;
};

// What a vertex function hands to the rasteriser: a clip-space position and a texture
// coordinate, interpolated across the triangle for the fragment function.
struct VertexOut {
    std::array<float, 4> position{0, 0, 0, 1};
    std::array<float, 2> texCoord{0, 0};
};

using VertexFunction = std::function<VertexOut(std::uint32_t vertexId, const Bindings& vertexStage)>;
// Returns (r, g, b, a), 0...1.
using FragmentFunction = std::function<std::array<float, 4>(const VertexOut& in, const Bindings& fragmentStage)>;

// One named function of a library: a vertex or a fragment function.
struct Function {
    std::string name;
    VertexFunction vertex;     // set for a vertex function
    FragmentFunction fragment; // set for a fragment function
};

class Library {
public:
    // Adds (or replaces) a function of the application's default library.
    static void registerDefaultFunction(Function function);
    static void forgetDefaultFunctionsForTesting();
    // The function called `name`; null when the library has none.
    std::shared_ptr<const Function> newFunction(const std::string& name) const;
};

struct RenderPipelineDescriptor {
    std::shared_ptr<const Function> vertexFunction;
    std::shared_ptr<const Function> fragmentFunction;
    PixelFormat colorPixelFormat = PixelFormat::invalid;
};

class RenderPipelineState {
public:
    const Function& vertexFunction() const { return *m_vertex; }
    const Function& fragmentFunction() const { return *m_fragment; }
    PixelFormat colorPixelFormat() const { return m_format; }

private:
    friend class Device;
    RenderPipelineState() = default;
    std::shared_ptr<const Function> m_vertex;
    std::shared_ptr<const Function> m_fragment;
    PixelFormat m_format = PixelFormat::invalid;
};

class Device {
public:
    // The process's one device.
    static std::shared_ptr<Device> systemDefault();

    std::shared_ptr<CommandQueue> newCommandQueue();
    Library newDefaultLibrary() const { return {}; }
    std::shared_ptr<Buffer> newBuffer(const void* bytes, std::size_t length) const;
    // Null unless both functions are there, of the right kind, and the colour format is known.
    std::shared_ptr<RenderPipelineState> newRenderPipelineState(const RenderPipelineDescriptor& descriptor) const;

    // Whether a four-channel texture can be made over one plane of a two-plane pixel buffer.
    // Devices differ; this one cannot until told otherwise (tests).
    bool supportsFourChannelPlaneViews() const { return m_fourChannelPlaneViews; }
    void setSupportsFourChannelPlaneViews(bool supports) { m_fourChannelPlaneViews = supports; }

private:
    Device() = default;
    bool m_fourChannelPlaneViews = false;
};

} // namespace pf::gpu
