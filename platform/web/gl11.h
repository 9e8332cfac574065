// OpenGL 1.1 and the few GLU calls the show makes, on WebGL 1.
//
// The layer (gl11_*.cpp, the parts they share in gl11_private.h) defines the plain gl* and
// glu* entry points that <GL/gl.h> and <GL/glu.h> declare and the show calls (fixed-function
// state, client arrays, immediate quads, matrices, fog, texture environment, polygon mode) and
// draws them through Emscripten's emscripten_gl* functions with shaders of its own. This
// header only adds what the web platform layer needs around it. The caller must create the
// WebGL context with alpha off (the show's blending writes alpha, which the page would show
// as transparency), antialiasing off (desktop GL draws the show unsampled) and a depth buffer,
// and make it current before the first GL call. Main thread only, like every GL call.
#pragma once

// Forgets every GL object the layer made (programs, buffers, textures and their pixel copies)
// without deleting them: call it after making a new WebGL context current, whose objects the
// old names do not reach. The next GL call starts from GL's defaults again.
void glLayerForgetContext();
