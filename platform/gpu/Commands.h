// pf::gpu command submission: a queue hands out command buffers; a render encoder records the
// state and draws of one pass; commit() runs them on the CPU (a small triangle rasteriser that
// samples pixel centres) into the pass's colour target, then presents the drawables the buffer
// was asked to present. The queue counts what was committed, so tests can tell "nothing
// encoded" from "encoded and drawn". Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/Device.h"

namespace pf::gpu {

struct Viewport {
    double originX = 0;
    double originY = 0;
    double width = 0;
    double height = 0;
    double znear = 0;
    double zfar = 1;
};

// A drawable's picture and what presenting it does (its view shows it).
class Drawable {
public:
    static std::shared_ptr<Drawable> create(std::shared_ptr<Texture> texture,
                                            std::function<void(const std::shared_ptr<Texture>&)> onPresent);
    std::shared_ptr<Texture> texture() const { return m_texture; }
    void present();

private:
    Drawable() = default;
    std::shared_ptr<Texture> m_texture;
    std::function<void(const std::shared_ptr<Texture>&)> m_onPresent;
};

struct RenderPassDescriptor {
    std::shared_ptr<Texture> colorTarget; // colour attachment 0
};

enum class PrimitiveType { triangle };

class RenderCommandEncoder {
public:
    void setViewport(const Viewport& viewport) { m_state.viewport = viewport; note("setViewport"); }
    void setRenderPipelineState(std::shared_ptr<RenderPipelineState> pipeline);
    void setVertexBuffer(std::shared_ptr<Buffer> buffer, std::size_t offset, std::size_t index);
    void setFragmentTexture(std::shared_ptr<Texture> texture, std::size_t index);
    void setFragmentBuffer(std::shared_ptr<Buffer> buffer, std::size_t offset, std::size_t index);
    void drawPrimitives(PrimitiveType type, std::uint32_t vertexStart, std::uint32_t vertexCount);
    void endEncoding() { m_ended = true; note("endEncoding"); }

    // The calls recorded, by name, in order.
    const std::vector<std::string>& recorded() const { return m_recorded; }

private:
    friend class CommandBuffer;
    struct State {
        Viewport viewport;
        std::shared_ptr<RenderPipelineState> pipeline;
        Bindings vertexStage;
        Bindings fragmentStage;
    };
    struct Draw {
        State state;
        std::uint32_t start = 0;
        std::uint32_t count = 0;
    };
    explicit RenderCommandEncoder(RenderPassDescriptor pass) : m_pass(std::move(pass)) {}
    void note(const char* call);

    RenderPassDescriptor m_pass;
    State m_state;
    std::vector<Draw> m_draws;
    std::vector<std::string> m_recorded;
    bool m_ended = false;
};

class CommandQueue;

class CommandBuffer {
public:
    std::shared_ptr<RenderCommandEncoder> renderCommandEncoder(const RenderPassDescriptor& pass);
    void presentDrawable(std::shared_ptr<Drawable> drawable);
    // Runs the ended encoders' draws in order, then presents. A second commit does nothing.
    void commit();

private:
    friend class CommandQueue;
    CommandBuffer() = default;
    std::weak_ptr<CommandQueue> m_queue;
    std::vector<std::shared_ptr<RenderCommandEncoder>> m_encoders;
    std::vector<std::shared_ptr<Drawable>> m_drawables;
    bool m_committed = false;
};

class CommandQueue : public std::enable_shared_from_this<CommandQueue> {
public:
    static std::shared_ptr<CommandQueue> create();
    std::shared_ptr<CommandBuffer> commandBuffer();
    // Command buffers committed, and of their encoders, the calls of the last one.
    int committedCount() const { return m_committed; }
    const std::vector<std::string>& lastEncoding() const { return m_lastEncoding; }

private:
    friend class CommandBuffer;
    CommandQueue() = default;
    int m_committed = 0;
    std::vector<std::string> m_lastEncoding;
};

} // namespace pf::gpu
