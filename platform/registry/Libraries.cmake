# The registry keeps its keys and values in SQLite.
find_package(SQLite3 REQUIRED)
target_link_libraries(${name} PUBLIC SQLite::SQLite3)
