classdef GridLayoutManager < handle
  methods
    function obj = GridLayoutManager(direction)
    end
    function ReLayout(obj, block)
    end
  end
end
