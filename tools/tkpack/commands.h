// The archive tool's commands; each takes the words after its name and
// returns the process exit code.
#pragma once

int tkpack_list(int argc, char** argv);
int tkpack_extract(int argc, char** argv);
int tkpack_add(int argc, char** argv);
int tkpack_verify(int argc, char** argv);
int tkpack_show(int argc, char** argv);
// show ARCHIVE WORLD.wrl TEXTURE OUT.png, once the archive is open.
int tkpack_show_world_texture(const char* name, const char* number, const char* out);
int tkpack_timeline(int argc, char** argv);
int tkpack_render(int argc, char** argv);
