# Writes the resource-script lines of the program's icon from a BMP file: one icon image
# (type 3, identifier 1) and the icon group that names it (type 14, identifier ICON_ID), as
# an .ico file would give them. The resource compiler only reads icons from .ico files, and
# CMake cannot write binary files, so the two resources are spelled out as 16-bit words.
#   cmake -DBMP=icon.bmp -DICON_ID=220 -DOUTPUT=icon.rc -P icon_rc.cmake
file(READ "${BMP}" hex HEX)
string(LENGTH "${hex}" hexLength)

# A little-endian unsigned value of `bytes` bytes at byte `offset` of the file.
function(read_le out offset bytes)
  math(EXPR at "${offset} * 2")
  math(EXPR length "${bytes} * 2")
  string(SUBSTRING "${hex}" ${at} ${length} raw)
  set(value "")
  foreach(i RANGE 0 ${length})
    if(i LESS length AND i GREATER_EQUAL 0)
      math(EXPR odd "${i} % 2")
      if(odd EQUAL 0)
        string(SUBSTRING "${raw}" ${i} 2 byte)
        set(value "${byte}${value}")
      endif()
    endif()
  endforeach()
  math(EXPR value "0x${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# `value` as `bytes` little-endian bytes in hex.
function(write_le out value bytes)
  set(result "")
  foreach(i RANGE 1 ${bytes})
    math(EXPR byte "${value} % 256" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR value "${value} / 256")
    string(SUBSTRING "${byte}" 2 -1 digits)
    string(LENGTH "${digits}" n)
    if(n EQUAL 1)
      set(digits "0${digits}")
    endif()
    string(APPEND result "${digits}")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

string(SUBSTRING "${hex}" 0 4 magic)
if(NOT magic STREQUAL "424d")
  message(FATAL_ERROR "${BMP} is not a BMP file")
endif()
read_le(bitsOffset 10 4)
read_le(headerSize 14 4)
read_le(width 18 4)
read_le(height 22 4)
read_le(bitCount 28 2)
read_le(compression 30 4)
if(NOT headerSize EQUAL 40 OR NOT compression EQUAL 0 OR height GREATER 256 OR width GREATER 256)
  message(FATAL_ERROR "${BMP}: the icon must be an uncompressed bottom-up BMP of at most 256 x 256")
endif()

# The image: the file's header (with the height doubled, since an icon image holds its
# colour rows and then as many rows of a 1-bit mask) and palette, its colour rows, and an
# all-clear mask, so every pixel of the picture shows.
math(EXPR colourBytes "((${width} * ${bitCount} + 31) / 32) * 4 * ${height}")
math(EXPR maskBytes "((${width} + 31) / 32) * 4 * ${height}")
math(EXPR imageBytes "${colourBytes} + ${maskBytes}")
math(EXPR doubled "${height} * 2")
math(EXPR tableBytes "${bitsOffset} - 14")
if(tableBytes LESS 40)
  message(FATAL_ERROR "${BMP}: colour rows overlap the header")
endif()
math(EXPR bitsEnd "(${bitsOffset} + ${colourBytes}) * 2")
if(bitsEnd GREATER hexLength)
  message(FATAL_ERROR "${BMP} is cut short")
endif()

write_le(doubledHex ${doubled} 4)
write_le(imageSizeHex ${colourBytes} 4)
math(EXPR afterHeight "(14 + 12) * 2")
string(SUBSTRING "${hex}" 28 16 head)               # size and width
string(SUBSTRING "${hex}" ${afterHeight} 12 planes) # planes, bit count, compression
math(EXPR afterSize "(14 + 24) * 2")
math(EXPR restLength "${tableBytes} * 2 - 48")
string(SUBSTRING "${hex}" ${afterSize} ${restLength} rest)
math(EXPR bitsAt "${bitsOffset} * 2")
math(EXPR bitsLength "${colourBytes} * 2")
string(SUBSTRING "${hex}" ${bitsAt} ${bitsLength} bits)
string(REPEAT "00" ${maskBytes} mask)
set(image "${head}${doubledHex}${planes}${imageSizeHex}${rest}${bits}${mask}")
math(EXPR imageSize "${tableBytes} + ${imageBytes}")

# The group: one entry naming image 1.
if(width EQUAL 256)
  set(width 0)
endif()
if(height EQUAL 256)
  set(height 0)
endif()
write_le(w ${width} 1)
write_le(h ${height} 1)
write_le(bitCountHex ${bitCount} 2)
write_le(imageSizeLe ${imageSize} 4)
set(group "000001000100${w}${h}00000100${bitCountHex}${imageSizeLe}0100")

# Hex bytes as rc words: "0x" + high byte + low byte, comma-separated, 12 to a line.
function(to_words out bytes)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])" "0x\\2\\1, " words "${bytes}")
  string(REPEAT "0x[0-9a-f]+, " 12 line)
  string(REGEX REPLACE "(${line})" "\\1\n  " words "${words}")
  string(REGEX REPLACE ", *\n? *$" "" words "${words}")
  set(${out} "${words}" PARENT_SCOPE)
endfunction()
to_words(imageWords "${image}")
to_words(groupWords "${group}")

file(WRITE "${OUTPUT}.tmp" "// Generated from ${BMP} by resources/icon_rc.cmake; do not edit.
1 3
BEGIN
  ${imageWords}
END

${ICON_ID} 14
BEGIN
  ${groupWords}
END
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
