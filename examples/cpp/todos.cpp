// todos: the C++ face of txfile (txfile.hpp). Copies a text file into one with CR LF
// lines, whatever line ends it had, and prints the counters. With no arguments it makes
// its own file with LF lines.
//
//   c++ -std=c++20 todos.cpp $(pkg-config --cflags --libs txfile) -o todos && ./todos IN OUT
#include <array>
#include <cstddef>
#include <iostream>
#include <string>
#include <txfile.hpp>

int main(int argc, char **argv) {
    std::string in = "UNIX.TXT", out = "DOS.TXT";
    try {
        if (argc == 3) {
            in = argv[1];
            out = argv[2];
        } else {
            txfile::File sample = txfile::File::create(in, true);
            sample.write(std::string_view("Dear host,\nthree lines\r\nfor you.\n"));
            sample.close();
        }

        txfile::File source = txfile::File::open(in);
        source.set_translation(TM_DROP_CR);  // reading: CR LF and LF lines alike end in LF
        txfile::File target = txfile::File::create(out, true);
        target.set_translation(TM_CR_BEFORE_LF);  // writing: each LF gets its CR

        std::array<std::byte, 4096> buffer;
        while (std::size_t n = source.read(buffer)) target.write(std::span(buffer).first(n));

        std::cout << in << ": " << source.file_bytes_read() << " bytes read\n"
                  << out << ": " << target.bytes_written() << " bytes taken, "
                  << target.file_bytes_written() << " written\n";
        target.close();
    } catch (const std::system_error &e) {
        std::cerr << "todos: " << e.code().message() << " (error " << e.code().value() << ")\n";
        return 1;
    }
    return 0;
}
